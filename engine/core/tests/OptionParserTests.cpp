/*
 * Checks OptionParser, which splits a command line into elements and answers queries for named
 * options, their values and a filename. A query returns the index of the matching option element,
 * or 0 on failure with GetLastError giving the reason. The string form numbers its first word 1,
 * and the array form never reads element 0. Found options and their values are marked used, so
 * repeated queries move forward through repeats, and numeric queries apply bounds set just before
 * them.
 */
#include "engine/core/OptionParser.h"

#include <gtest/gtest.h>

#include <string>

using Tnx::OptionParser;

TEST(OptionParser, ReadsOptionsValuesAndFilenameInOrder)
{
    OptionParser parser("-n 5 -x -3 file.txt");
    int n = 0, x = 0;
    EXPECT_EQ(parser.GetInteger("n", n), 1);
    EXPECT_EQ(n, 5);
    // "-x" sits at index 3 and "-3" at 4 is taken as its value.
    EXPECT_EQ(parser.GetInteger("x", x), 3);  // "-3" is a number, not an option
    EXPECT_EQ(x, -3);
    std::string file;
    // file.txt at index 5 is the only element the earlier queries left unused.
    EXPECT_EQ(parser.GetFilename(file), 5);
    EXPECT_EQ(file, "file.txt");
    // 0 means every element has been used.
    EXPECT_EQ(parser.FirstUnusedArgument(), 0);
    EXPECT_EQ(parser.GetLastError(), nullptr);
}

TEST(OptionParser, SplitsAtRunsOfBlanksAndTabsAndSkipsElementZero)
{
    OptionParser parser("  -a\t\t -b   name  ");
    // Elements are -a (1), -b (2) and name (3); before any query the first unused is 1.
    EXPECT_EQ(parser.FirstUnusedArgument(), 1);
    EXPECT_EQ(parser.GetBoolean("b"), 2);
    std::string file;
    // The filename query passes over the unused option -a and returns the first non-option
    // element.
    EXPECT_EQ(parser.GetFilename(file), 3);
    EXPECT_EQ(file, "name");
    bool a = false;
    EXPECT_EQ(parser.GetBoolean("a", a), 1);
    EXPECT_TRUE(a);
    EXPECT_EQ(parser.FirstUnusedArgument(), 0);

    // The array form never looks at element 0.
    const char* argv[] = {"-a", "-a"};
    OptionParser fromArray(2, argv);
    EXPECT_EQ(fromArray.GetBoolean("a"), 1);
    // Only the second "-a" at index 1 is visible, so once it is used nothing is left.
    EXPECT_EQ(fromArray.GetBoolean("a"), 0);
}

TEST(OptionParser, FindsRepeatedOptionsOneAfterAnother)
{
    OptionParser parser("-v -w 2 -v -w 3");
    int w = 0;
    // Elements: -v 1, -w 2, "2" 3, -v 4, -w 5, "3" 6; each query takes the next unused match.
    EXPECT_EQ(parser.GetInteger("w", w), 2);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(parser.GetInteger("w", w), 5);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(parser.GetBoolean("v"), 1);
    EXPECT_EQ(parser.GetBoolean("v"), 4);
    bool v = true;
    // Not finding the flag also writes false into the out value.
    EXPECT_EQ(parser.GetBoolean("v", v), 0);
    EXPECT_FALSE(v);
    EXPECT_STREQ(parser.GetLastError(), "option not found");
    // Names are compared exactly.
    EXPECT_EQ(OptionParser("-Verbose").GetBoolean("verbose"), 0);
}

TEST(OptionParser, ParsesEachNumericKind)
{
    // Indices -i 1, -f 3, -d 5, -e 7: negative, fractional and exponent forms are all accepted as
    // values.
    OptionParser parser("-i -12 -f 2.5 -d -0.125 -e 1e3");
    int i = 0;
    float f = 0;
    double d = 0, e = 0;
    EXPECT_EQ(parser.GetInteger("i", i), 1);
    EXPECT_EQ(parser.GetFloat("f", f), 3);
    EXPECT_EQ(parser.GetDouble("d", d), 5);
    EXPECT_EQ(parser.GetDouble("e", e), 7);
    EXPECT_EQ(i, -12);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(d, -0.125);
    EXPECT_EQ(e, 1000.0);
}

TEST(OptionParser, RefusesMissingAndNonNumericArguments)
{
    // Every case fails with "option requires an argument", leaves the value
    // alone and consumes nothing.
    const char* lines[] = {
        "-n",          // option in the last position
        "-n -m",       // next element is an option
        "-n abc",      // not a number
        "-n 5x",       // trailing text
        "-n 2.5",      // not an integer
        "-n -",        // a lone dash
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        OptionParser parser(line);
        int n = 77;
        EXPECT_EQ(parser.GetInteger("n", n), 0);
        EXPECT_EQ(n, 77);
        EXPECT_STREQ(parser.GetLastError(), "option requires an argument");
        // The failed query leaves even the option element unused.
        EXPECT_EQ(parser.FirstUnusedArgument(), 1);
    }

    OptionParser strings("-name -flag");
    std::string name = "kept";
    EXPECT_EQ(strings.GetString("name", name), 0);
    EXPECT_STREQ(strings.GetLastError(), "option requires an argument");
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(strings.FirstUnusedArgument(), 1);
    // Strings refuse even number-like arguments starting with '-'.
    OptionParser negative("-name -5");
    EXPECT_EQ(negative.GetString("name", name), 0);
    EXPECT_EQ(OptionParser("-name value").GetString("name", name), 1);
    EXPECT_EQ(name, "value");

    // An argument already consumed is missing too.
    OptionParser used("-b 5");
    std::string file;
    // "5" is not an option, so it is taken as the filename, and -b then has no argument left.
    EXPECT_EQ(used.GetFilename(file), 2);
    int b = 0;
    EXPECT_EQ(used.GetInteger("b", b), 0);
    EXPECT_STREQ(used.GetLastError(), "option requires an argument");
    const char* argv[] = {"prog", "-n", "4"};
    OptionParser array(3, argv);
    int n = 0;
    EXPECT_EQ(array.GetInteger("n", n), 1);
    // The only -n is used, so the second query reports "option not found" rather than a missing
    // argument.
    EXPECT_EQ(array.GetInteger("n", n), 0);
    EXPECT_STREQ(array.GetLastError(), "option not found");
}

TEST(OptionParser, BoundsApplyToTheNextNumericQueryAndStayRaisedAfterItFails)
{
    OptionParser parser("-n 5 -n 5 -n 5");
    int n = 0;
    // Elements are -n at 1, 3 and 5; an exclusive maximum of 5 rejects the value 5.
    parser.SetMaxExclusive(5);
    EXPECT_EQ(parser.GetInteger("n", n), 0);
    EXPECT_STREQ(parser.GetLastError(), "argument out of range");
    // Still raised: the next query fails the same way.
    EXPECT_EQ(parser.GetInteger("n", n), 0);
    EXPECT_STREQ(parser.GetLastError(), "argument out of range");
    // GetString neither checks nor clears them.
    std::string text;
    // The string query ignores the bounds and uses the first -n and its value.
    EXPECT_EQ(parser.GetString("n", text), 1);
    EXPECT_EQ(parser.GetInteger("n", n), 0);
    // "option not found" clears them.
    EXPECT_EQ(parser.GetInteger("missing", n), 0);
    // The first pair was used by GetString, so the match is now at index 3.
    EXPECT_EQ(parser.GetInteger("n", n), 3);
    EXPECT_EQ(n, 5);

    struct Case {
        void (OptionParser::*set)(double);
        double bound;
        bool accepted;
    };
    // Inclusive bounds accept a value equal to the bound; exclusive bounds reject it.
    const Case cases[] = {
        {&OptionParser::SetMinInclusive, 5, true},  {&OptionParser::SetMinInclusive, 5.5, false},
        {&OptionParser::SetMaxInclusive, 5, true},  {&OptionParser::SetMaxInclusive, 4.5, false},
        {&OptionParser::SetMinExclusive, 4.5, true}, {&OptionParser::SetMinExclusive, 5, false},
        {&OptionParser::SetMaxExclusive, 5.5, true}, {&OptionParser::SetMaxExclusive, 5, false},
    };
    for (const Case& c : cases) {
        OptionParser one("-v 5.0");
        (one.*c.set)(c.bound);
        double v = 0;
        EXPECT_EQ(one.GetDouble("v", v), c.accepted ? 1 : 0) << c.bound;
        // A success clears the bounds for the next query.
        if (c.accepted) {
            OptionParser again("-v 5 -v 1e9");
            (again.*c.set)(c.bound);
            EXPECT_EQ(again.GetDouble("v", v), 1);
            // 1e9 passes only because the first success cleared the bound.
            EXPECT_EQ(again.GetDouble("v", v), 3);
        }
    }

    // Numbers the type cannot hold are out of range rather than undefined.
    OptionParser huge("-n 99999999999 -f 1e60");
    float f = 0;
    // 99999999999 does not fit an int here, and 1e60 exceeds the largest float.
    EXPECT_EQ(huge.GetInteger("n", n), 0);
    EXPECT_STREQ(huge.GetLastError(), "argument out of range");
    EXPECT_EQ(huge.GetFloat("f", f), 0);
    EXPECT_STREQ(huge.GetLastError(), "argument out of range");
}

TEST(OptionParser, EmptyCommandLinesFailEveryQuery)
{
    // An empty, null or whitespace-only line yields no elements at all.
    const char* empty[] = {"", nullptr, "   \t "};
    for (const char* line : empty) {
        OptionParser parser(line);
        int n = 0;
        std::string text;
        EXPECT_EQ(parser.GetBoolean("n"), 0);
        EXPECT_STREQ(parser.GetLastError(), "option not found");
        EXPECT_EQ(parser.GetInteger("n", n), 0);
        EXPECT_EQ(parser.GetString("n", text), 0);
        EXPECT_EQ(parser.GetFilename(text), 0);
        EXPECT_STREQ(parser.GetLastError(), "filename not found");
        EXPECT_EQ(parser.FirstUnusedArgument(), 0);
    }
    // A zero count with a null array behaves like an empty line.
    OptionParser none(0, nullptr);
    std::string text;
    EXPECT_EQ(none.GetFilename(text), 0);
    EXPECT_EQ(none.GetBoolean("x"), 0);
}
