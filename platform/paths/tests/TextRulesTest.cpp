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
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
}

} // namespace
} // namespace platform::paths::test
