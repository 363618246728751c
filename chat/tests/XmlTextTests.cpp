#include "chat/XmlText.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace korvanth::chat::test {

TEST(XmlText, EscapesAndCleansValues)
{
    struct Case {
        std::string in;
        std::string text;       // element content
        std::string attribute;  // attribute value
    };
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

TEST(XmlText, NumbersKeepOneFormInEveryLocale)
{
    struct Case {
        double value;
        const char* text;
    };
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
    std::setlocale(LC_ALL, "C");
}

} // namespace korvanth::chat::test
