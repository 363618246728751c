#include "platform/paths/TextRules.h"

#include <gtest/gtest.h>

namespace platform::paths::test {
namespace {

TEST(TextRules, CaseFoldsTouchAsciiLettersOnly)
{
    EXPECT_EQ(ToLowerCase("Ana@Chat.Example/Home"), "ana@chat.example/home");
    EXPECT_EQ(ToLowerCase("JOSÉ"), "josÉ"); // UTF-8 bytes stay as they are
    EXPECT_EQ(ToLowerCase(""), "");
    EXPECT_EQ(ToUpperCase("scenes/city_1.tnx[]"), "SCENES/CITY_1.TNX[]");
    EXPECT_EQ(ToUpperCase("jé"), "Jé");

    // clang-format off
    struct Case { const char* a; const char* b; bool same; };
    const Case cases[] = {
        {"City.TNX", "CITY.tnx", true}, {"", "", true}, {"a", "", false}, {"ab", "abc", false},
        {"@", "`", false},  // neighbours of the letters are not letters
        {"[", "{", false},  {"É", "é", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(SameNameIgnoringCase(c.a, c.b), c.same) << c.a << " ~ " << c.b;
        EXPECT_EQ(SameNameIgnoringCase(c.b, c.a), c.same) << c.b << " ~ " << c.a;
    }
    EXPECT_TRUE(StartsWithIgnoringCase("HTTPS://x", "https://"));
    EXPECT_TRUE(StartsWithIgnoringCase("aim.example", ""));
    EXPECT_FALSE(StartsWithIgnoringCase("htt", "http://"));
}

TEST(TextRules, TrimmingTakesTheCLocaleWhiteSpaceAtBothEnds)
{
    // clang-format off
    struct Case { std::string text; std::string trimmed; };
    const Case cases[] = {
        {" \t\r\n\v\fhello world \t\r\n\v\f", "hello world"},
        {"a \t b", "a \t b"},  // inside stays
        {" \t\r\n", ""},
        {"", ""},
        {"\xc2\xa0x\xc2\xa0", "\xc2\xa0x\xc2\xa0"},  // bytes above 0x7f are content
        {std::string("\0x\0", 3), std::string("\0x\0", 3)},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(Trimmed(c.text), c.trimmed) << "'" << c.text << "'";
}

TEST(TextRules, TrimmingTheEndKeepsLeadingWhiteSpaceAndWholeCharacters)
{
    // clang-format off
    struct Case { std::string text; std::string trimmed; };
    const Case cases[] = {
        {"  hi  ", "  hi"},
        {"hi \t\r\n\v\f", "hi"},
        {" \t ", ""},
        {"", ""},
        {"gr\xc3\xbc\xc3\x9f" "e", "gr\xc3\xbc\xc3\x9f" "e"},
        {"x\xc3\x9f", "x\xc3\x9f"},          // a last byte above 0x7f stops it
        {"x\xc2\xa0", "x\xc2\xa0"},          // a no-break space is content
        {"x\x7f", "x\x7f"},
        {std::string("x\0", 2), std::string("x\0", 2)},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(TrimmedEnd(c.text), c.trimmed) << "'" << c.text << "'";
}

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST(TextRules, OnlyPlainFileNamesPass)
{
    // clang-format off
    struct Case { std::string name; bool plain; };
    const Case cases[] = {
        {"x.png", true}, {"x y.png", true}, {"\xc3\xa4rger.jpg", true}, {"a~b.png", true},
        {"", false}, {".", false}, {"..", false}, {".hidden", false}, {"../x.png", false},
        {"a/b.png", false}, {"a\\b.png", false}, {"x..png", false}, {"x.png\n", false},
        {std::string("x\0y", 3), false}, {"tab\tname", false}, {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
        // Controls that reorder or hide what is shown, as UTF-8: the C1
        // controls, the bidirectional marks, embeddings, overrides and
        // isolates, wherever they stand.
        {"\xe2\x80\xaegpj.exe", false},                // RIGHT-TO-LEFT OVERRIDE: shown "exe.jpg"
        {"photo\xe2\x80\xaegpj.exe", false},
        {"a\xe2\x80\xaaz.txt", false}, {"a\xe2\x80\xabz.txt", false}, {"a\xe2\x80\xacz.txt", false},
        {"a\xe2\x80\xadz.txt", false},                 // U+202A-U+202D
        {"a\xe2\x80\x8ez.txt", false}, {"a\xe2\x80\x8fz.txt", false},  // LRM, RLM
        {"a\xd8\x9cz.txt", false},                      // ARABIC LETTER MARK
        {"a\xe2\x81\xa6z.txt", false}, {"a\xe2\x81\xa7z.txt", false}, {"a\xe2\x81\xa8z.txt", false},
        {"a\xe2\x81\xa9z.txt", false},                 // U+2066-U+2069
        {"a\xc2\x80z.txt", false}, {"a\xc2\x85z.txt", false}, {"a.txt\xc2\x9f", false},  // C1
        // Line and paragraph separators: what follows them shows on lines
        // of its own, or not at all where one line is shown.
        {"holiday.jpg" + Repeat("\xe2\x80\xa8", 30) + ".exe", false},   // U+2028
        {"holiday.jpg\xe2\x80\xa9.exe", false},                          // U+2029
        // Their neighbours are plain characters.
        {"a\xe2\x80\x8dz.txt", true},                  // ZERO WIDTH JOINER
        {"a\xe2\x80\xafz.txt", true},                  // NARROW NO-BREAK SPACE
        {"a\xe2\x81\xa5z.txt", true}, {"a\xe2\x81\xaaz.txt", true},
        {"a\xe2\x80\xa7z.txt", true}, {"a\xe2\x80\xa0z.txt", true},     // U+2027, U+2020
        {"a\xd8\x9bz.txt", true}, {"a\xc2\xa0z.txt", true},
        {"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d.txt", true},  // right-to-left letters by themselves
        {"\xf0\x9f\x93\xb7.jpg", true},               // a character of four bytes
        // Bytes that are not UTF-8 pass as before.
        {"caf\xe9.txt", true}, {"it\x92s.txt", true}, {"\xe2\x80.txt", true}, {"\xe9", true},
        // A name that shows nothing: white space and default-ignorable
        // characters alone. One character that shows is enough.
        {Repeat("\xe2\x80\x8d", 85), false},          // 85 ZERO WIDTH JOINERs
        {"   ", false}, {"\xc2\xa0\xe3\x80\x80\xe2\x80\x8b", false},  // NBSP, IDEOGRAPHIC SPACE, ZWSP
        {"\xc2\xad\xe2\x81\xa0\xef\xbb\xbf", false},   // SOFT HYPHEN, WORD JOINER, U+FEFF
        {"\xe3\x85\xa4\xe1\x85\x9f\xef\xbe\xa0", false},  // Hangul fillers U+3164, U+115F, U+FFA0
        {"\xef\xb8\x8f\xf3\xa0\x80\xa1\xf3\xa0\x84\x80", false},  // VS16, a tag, VS17
        {Repeat("\xe2\x80\x8d", 84) + "x", true}, {"\xe2\x80\x8b\xe3\x80\x80z", true},
        {"\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9", true},  // letters joined by a ZWJ
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
}

// Which characters of a text extend the one before them: '+' under each
// that does, '.' under each that does not.
TEST(TextRules, CharacterJoinsTellWhichCharactersExtendTheOneBefore)
{
    // clang-format off
    struct Case { const char* what; std::u32string text; const char* extends; };
    const Case cases[] = {
        {"letters", U"abc", "..."},
        {"a combining accent", U"e\u0301x", ".+."},
        {"Devanagari: a letter, its vowel signs (Mc, Mn) and a virama", U"\u0915\u093F\u0915\u0941\u094D\u0937", ".+.++."},
        {"Thai: a vowel and a tone mark", U"\u0E01\u0E31\u0E48\u0E32", ".++."},
        {"Thai and Lao AM, drawn partly over the letter before", U"\u0E01\u0E33\u0E81\u0EB3", ".+.+"},
        {"Bengali and Tamil vowel signs", U"\u0995\u09BE\u0B95\u0BCA", ".+.+"},
        {"an enclosing keycap", U"1\uFE0F\u20E3", ".++"},
        {"a mark first", U"\u0301a", "+."},
        {"zero width non-joiner and joiner", U"a\u200Cb\u200Dc", ".+.++"},
        {"a joined family", U"\U0001F468\u200D\U0001F469\u200D\U0001F467x", ".++++."},
        {"a skin tone and a variation selector", U"\U0001F44D\U0001F3FD\u2764\uFE0F", ".+.+"},
        {"a variation selector of the supplement", U"\u845B\U000E0100", ".+"},
        {"flags: regional indicators pair up from the first", U"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE", ".+.+."},
        {"a letter starts the pairs anew", U"\U0001F1E9a\U0001F1EA\U0001F1EB", "...+"},
        {"a tag sequence", U"\U0001F3F4\U000E0067\U000E0062\U000E007Fx", ".+++."},
        {"neighbours of the marks", U"\u02FF\u0370\u093D\u0E30\u200B\u200E\U0001F3FA", "......."},
    };
    // clang-format on
    for (const Case& c : cases) {
        CharacterJoins joins;
        std::string extends;
        for (const char32_t ch : c.text)
            extends += joins.Extends(ch) ? '+' : '.';
        EXPECT_EQ(extends, c.extends) << c.what;
    }
}

// What ends a line: the characters after which a new line always starts,
// and none of their neighbours, nor the other controls and spaces.
TEST(TextRules, EndsLineTellsEveryCharacterAfterWhichANewLineStarts)
{
    // clang-format off
    struct Case { const char* what; char32_t c; bool ends; };
    const Case cases[] = {
        {"line feed", U'\n', true}, {"vertical tab", U'\v', true}, {"form feed", U'\f', true},
        {"carriage return", U'\r', true}, {"next line", U'\u0085', true},
        {"line separator", U'\u2028', true}, {"paragraph separator", U'\u2029', true},
        {"tab", U'\t', false}, {"shift out", U'\x0E', false}, {"information separators", U'\x1C', false},
        {"unit separator", U'\x1F', false}, {"space", U' ', false}, {"a letter", U'a', false},
        {"C1 neighbours of next line", U'\u0084', false}, {"start of selected area", U'\u0086', false},
        {"no-break space", U'\u00A0', false}, {"zero width space", U'\u200B', false},
        {"hyphenation point", U'\u2027', false}, {"left-to-right embedding", U'\u202A', false},
        {"ideographic space", U'\u3000', false}, {"replacement character", U'\uFFFD', false},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(EndsLine(c.c), c.ends) << c.what;
}

} // namespace
} // namespace platform::paths::test
