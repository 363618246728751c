/*
 * Checks the XML text helpers against fixed tables. It covers escaping of UTF-8 values for element
 * text and for attributes, the well-formed UTF-8 prefix length with its cut-sequence flag, and
 * number formatting that ignores the locale. The Xerces test first compares XmlToUtf8 with the
 * library's UTF-8 transcoder while the platform is initialized. It then checks, on thousands of
 * generated texts, that AppendEscapedXml gives what XmlToUtf8 followed by EscapeXmlText or
 * EscapeXmlAttribute gives. The number test changes the process locale and sets it back to C at
 * its end.
 */
#include "chat/XercesText.h"
#include "chat/XmlText.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>

#include <clocale>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvanth::chat::test {

TEST(XmlText, EscapesAndCleansValues)
{
    struct Case {
        std::string in;
        std::string text;       // element content
        std::string attribute;  // attribute value
    };
    // Text and attribute outputs differ only for tab, newline and carriage return. XML
    // attribute-value normalization turns literal whitespace into spaces, so attributes carry
    // these as character references, while element content keeps them as they are.
    const Case cases[] = {
        {"< & ' \" >", "&lt; &amp; &apos; &quot; &gt;", "&lt; &amp; &apos; &quot; &gt;"},
        {"café €", "café €", "café €"},
        {"a\x01" "b\x1F" "c\x7F", "abc\x7F", "abc\x7F"},          // C0 controls dropped, DEL is allowed
        {"a\tb\nc\rd", "a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
        {"x\xFFy", "x\xEF\xBF\xBDy", "x\xEF\xBF\xBDy"},           // invalid byte replaced
        {"\xC3", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},                 // cut sequence
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong '/'
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xEF\xBF\xBE\xEF\xBF\xBFz", "z", "z"},                  // U+FFFE, U+FFFF dropped
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {std::string("a\0b", 3), "ab", "ab"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeXmlText(c.in), c.text) << c.in;
        EXPECT_EQ(EscapeXmlAttribute(c.in), c.attribute) << c.in;
    }
}

TEST(XmlText, WellFormedUtf8LengthTellsACutCharacterFromABadByte)
{
    const struct {
        std::string text;
        std::size_t length;
        bool unfinished;
    } cases[] = {
        {"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9D\x84\x9E", 14, false},
        {"caf\xC3", 3, true},
        {"\xF0\x9D\x84", 0, true},
        {"a\xE0", 1, true}, // E0 A0..BF follows
        {"a\xE0\x9F", 1, false}, // overlong
        {"a\xED", 1, true}, // ED 80..9F follows
        {"a\xED\xA0", 1, false}, // a surrogate
        {"a\xF4\x8F", 1, true},
        {"a\xF4\x90", 1, false}, // above U+10FFFF
        {"a\xC3(", 1, false}, // no continuation byte
        {"a\x80!", 1, false},
        {"x\xFFy", 1, false},
        {"\xC0\xAF", 0, false},
        {"", 0, false},
    };
    for (const auto& c : cases) {
        // The flag starts at the opposite of the expected value, so a function that leaves it
        // untouched fails every row. In the first row every byte belongs to a complete sequence,
        // so the length is the whole 3+2+1+3+1+4 = 14 bytes.
        bool unfinished = !c.unfinished;
        EXPECT_EQ(WellFormedUtf8Length(c.text, unfinished), c.length) << c.text;
        EXPECT_EQ(unfinished, c.unfinished) << c.text;
    }
}

// The library's texts in UTF-8: the same bytes as the library's own UTF-8
// transcoder gives for every text a parse can deliver, a lone surrogate as
// U+FFFD; and escaped in one step exactly as the two steps give it.
TEST(XercesText, ConvertsAsTheLibraryAndEscapesAsTheStreamDoes)
{
    // TranscodeToStr needs the platform initialized; everything after Terminate below, the
    // lone-surrogate rows and the escaping loop included, runs without it.
    xercesc::XMLPlatformUtils::Initialize();
    const std::vector<std::u16string> valid = {u"",
                                               u"stream:stream",
                                               u"a & b < c > d ' e \" f",
                                               u"tab\tline\ncr\r",
                                               u"\u007F\u0080\u00E9\u07FF\u0800\u20AC\uD7FF\uE000\uFFFD\uFFFE\uFFFF",
                                               u"\U00010000 \U0001D11E \U0010FFFF",
                                               u"x\u0001y\u001Fz\u0085"};
    for (const std::u16string& text : valid) {
        // Only texts without unpaired surrogates go to the library; they include C0 controls and
        // the two noncharacters, which XmlToUtf8 must pass through exactly as the library does,
        // although the escapers drop them.
        xercesc::TranscodeToStr library(text.data(), text.size(), "UTF-8");
        EXPECT_EQ(XmlToUtf8(text.data(), text.size()),
                  std::string(reinterpret_cast<const char*>(library.str()), library.length()));
    }
    xercesc::XMLPlatformUtils::Terminate();

    struct Lone {
        std::u16string text;
        std::string utf8;
    };
    // Each unpaired surrogate becomes one replacement sequence and the next unit is converted on
    // its own: in the third row the first high surrogate is replaced and the following pair still
    // forms one four-byte character.
    const Lone lone[] = {
        {u"a\xD800", "a\xEF\xBF\xBD"},
        {u"\xDC00"
         u"b",
         "\xEF\xBF\xBD"
         "b"},
        {u"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
        {u"\xDBFF\x41", "\xEF\xBF\xBD"
                        "A"},
    };
    for (const Lone& c : lone)
        EXPECT_EQ(XmlToUtf8(c.text.data(), c.text.size()), c.utf8);
    EXPECT_EQ(XmlToUtf8(nullptr), "");
    EXPECT_EQ(XmlToUtf8(u"zero-terminated"), "zero-terminated");

    // Every text of up to three units drawn from the characters that matter,
    // then longer random ones.
    const std::vector<char16_t> alphabet = {u'a', u'&', u'<',   u'>',   u'\'',  u'"',   u'\t',  u'\n',  u'\r', 0x01,
                                            0x7F, 0xE9, 0x20AC, 0xD834, 0xDD1E, 0xFFFE, 0xFFFF, 0xFFFD, 0};
    // The 19 symbols give 19 × 19 × 19 = 6859 three-unit texts, covering every order of surrogate
    // halves, each character the escapers change or drop, and an embedded zero.
    std::vector<std::u16string> texts;
    for (char16_t a : alphabet) {
        for (char16_t b : alphabet) {
            for (char16_t c : alphabet)
                texts.push_back({a, b, c});
        }
    }
    // A fixed seed makes the 2000 twelve-unit texts the same on every run; the shift by 8 drops
    // the low bits, whose cycles are short for a linear congruential step.
    std::uint32_t random = 7;
    for (int i = 0; i < 2000; ++i) {
        std::u16string text;
        for (int k = 0; k < 12; ++k) {
            random = random * 1664525u + 1013904223u;
            text += alphabet[(random >> 8) % alphabet.size()];
        }
        texts.push_back(text);
    }
    for (const std::u16string& text : texts) {
        const std::string utf8 = XmlToUtf8(text.data(), text.size());
        for (bool attribute : {false, true}) {
            std::string escaped = "kept:";
            AppendEscapedXml(escaped, text.data(), text.size(), attribute);
            // ASSERT stops at the first mismatch instead of reporting thousands of similar ones;
            // the message gives mode and length, not the text, which may hold unprintable units.
            ASSERT_EQ(escaped, "kept:" + (attribute ? EscapeXmlAttribute(utf8) : EscapeXmlText(utf8)))
                << "attribute " << attribute << ", text of " << text.size() << " units";
        }
    }
}

TEST(XmlText, NumbersKeepOneFormInEveryLocale)
{
    struct Case {
        double value;
        const char* text;
    };
    // The forms keep six significant digits: 1234567 rounds to 1.23457 with an exponent, and 0.1f,
    // widened to double as 0.100000001..., still prints as 0.1.
    const Case cases[] = {
        {12.5, "12.5"}, {-3, "-3"}, {100, "100"}, {0.000001f, "1e-006"}, {0, "0"},
        {1234567, "1.23457e+006"}, {0.1f, "0.1"}, {-0.25, "-0.25"}, {1e100, "1e+100"},
    };
    const char* locales[] = {"C", "de_DE.UTF-8"};
    for (const char* locale : locales) {
        const bool set = std::setlocale(LC_ALL, locale) != nullptr;
        if (!set && std::string(locale) != "C") {
            ADD_FAILURE() << "locale " << locale << " is not installed (scripts/install-deps makes it)";
            continue;
        }
        for (const Case& c : cases)
            EXPECT_EQ(FormatStreamNumber(c.value), c.text) << c.value << " in " << locale;
    }
    // Restores the C locale so later tests in the same process do not run under the German one.
    std::setlocale(LC_ALL, "C");
}

} // namespace korvanth::chat::test
