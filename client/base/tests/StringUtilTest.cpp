/*
 * Tests the text helpers: SplitString, which trims fields and drops empty ones; TextToInt and
 * TextToDouble, which read a leading number as the C runtime does; and FormatFixed and FormatInt,
 * which print as printf does in the C locale. The formatting case also checks that a decimal comma
 * locale changes neither formatting nor parsing.
 */
#include "client/base/StringUtil.h"

#include <gtest/gtest.h>

#include <clocale>

namespace korvanth::client::test {

namespace {
using Fields = std::vector<std::string>;
}

TEST(SplitString, TrimsFieldsAndDropsEmptyOnes)
{
    struct Case {
        const char* text;
        char delimiter;
        Fields expected;
    };
    // With delimiter 127, white space separates fields as well. With any other delimiter it only
    // trims, so "one two" and "a\tb" each stay one field.
    const Case cases[] = {
        {" one , two ,, three ", ',', {"one", "two", "three"}},
        {"one two", ',', {"one two"}},
        {"one  two\tthree", 127, {"one", "two", "three"}},
        {"one\x7ftwo\n\r three\v", 127, {"one", "two", "three"}},
        {",,,", ',', {}},
        {"", ',', {}},
        {"x~y", '~', {"x", "y"}},
        {"   lone   ", ',', {"lone"}},
        {"José, Ana", ',', {"José", "Ana"}},
        // UTF-8 bytes are content, never white space (0x85 and 0xA0 are in "à" and "Ā").
        {"\xc3\xa0 , \xc4\x80", ',', {"\xc3\xa0", "\xc4\x80"}},
        {"0, 1, 0, 3", ',', {"0", "1", "0", "3"}},
        {"a\tb , c", ',', {"a\tb", "c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitString(c.text, c.delimiter), c.expected) << "'" << c.text << "'";
    // A null text gives no fields.
    EXPECT_EQ(SplitString(nullptr, ','), Fields{});
}

TEST(NumberText, ReadsLeadingNumbersLikeTheCRuntime)
{
    struct IntCase {
        const char* text;
        int expected;
    };
    // Values beyond the int range give the int limits, and "--5" holds no leading number, so it
    // reads as 0.
    const IntCase ints[] = {{"42", 42},   {"  -17x", -17}, {"+8", 8},   {"abc", 0},
                            {"", 0},      {"--5", 0},      {"12.9", 12}, {"99999999999", 2147483647},
                            {"-99999999999", -2147483647 - 1}};
    for (const IntCase& c : ints)
        EXPECT_EQ(TextToInt(c.text), c.expected) << "'" << c.text << "'";

    struct DoubleCase {
        const char* text;
        double expected;
    };
    // "2,5" reads as 2.0 because only a point is a decimal separator.
    const DoubleCase doubles[] = {{"2.5", 2.5},  {"2.5xyz", 2.5}, {" -0.25", -0.25}, {"abc", 0.0},
                                  {"", 0.0},     {".5", 0.5},     {"1e3", 1000.0},   {"2,5", 2.0}};
    for (const DoubleCase& c : doubles)
        EXPECT_EQ(TextToDouble(c.text), c.expected) << "'" << c.text << "'";
}

TEST(NumberText, FormatsLikePrintfInTheCLocale)
{
    EXPECT_EQ(FormatFixed(2.5), "2.500000");
    EXPECT_EQ(FormatFixed(37.8493f), "37.849300");
    // The value rounds to zero at six decimals, but the minus sign is kept, as printf keeps it.
    EXPECT_EQ(FormatFixed(-0.0000004), "-0.000000");
    EXPECT_EQ(FormatFixed(1.0 / 3.0, 2), "0.33");
    EXPECT_EQ(FormatInt(-2147483647 - 1), "-2147483648");

    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not generated on this machine (scripts/install-deps generates it)";
    // Under the comma locale, output and input still use a decimal point.
    EXPECT_EQ(FormatFixed(2.5), "2.500000");
    EXPECT_EQ(TextToDouble("2.5"), 2.5);
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace korvanth::client::test
