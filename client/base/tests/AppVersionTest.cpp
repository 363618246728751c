/*
 * Tests AppVersion: how a file-version text maps to a version, the running program's version with
 * and without such text, and field-by-field comparison. Make and Text let cases be written as
 * numbers and checked as dotted strings.
 */
#include "client/base/AppVersion.h"
#include "platform/win32/FileVersion.h"

#include <gtest/gtest.h>

namespace korvanth::client::test {

namespace {

AppVersion Make(int major, int minor, int build)
{
    AppVersion version;
    version.Parse(std::to_string(major), std::to_string(minor), std::to_string(build));
    return version;
}

std::string Text(const AppVersion& v)
{
    return std::to_string(v.GetMajor()) + "." + std::to_string(v.GetMinor()) + "." + std::to_string(v.GetBuild());
}

} // namespace

TEST(AppVersion, FileVersionTextDropsItsFirstField)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // The cases show that a fifth field is ignored, that three fields or empty text give 0.0.0,
    // and that a non-numeric field reads as 0.
    const Case cases[] = {
        {"0, 1, 0, 3", "1.0.3"}, {"9,2,7,11", "2.7.11"}, {"0, 1, 0, 3, 8", "1.0.3"},
        {"1, 2, 3", "0.0.0"},    {"", "0.0.0"},           {"0, x, 0, 3", "0.0.3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(AppVersion::FromFileVersionText(c.text)), c.expected) << c.text;
}

TEST(AppVersion, RunningProgramUsesTheCompiledInText)
{
    // Both the formatted text and the instance are checked, because GetVersionText reads its
    // numbers from Instance.
    EXPECT_EQ(GetVersionText(), "1.0.3");
    EXPECT_EQ(Text(AppVersion::Instance()), "1.0.3");
}

TEST(AppVersion, WithoutVersionTextTheProgramIsVersionZero)
{
    platform::win32::SetFileVersionTextForTest(std::nullopt);
    EXPECT_EQ(GetVersionText(), "0.0.0");
    // Restores the platform's text so later tests see the normal version.
    platform::win32::ResetFileVersionText();
}

TEST(AppVersion, ParseAndCompare)
{
    AppVersion announced;
    // An empty minor reads as 0, and "4x" reads as 4.
    announced.Parse("1", "", "4x");
    EXPECT_EQ(Text(announced), "1.0.4");

    struct Case {
        AppVersion other;
        bool older;
    };
    const AppVersion running = Make(1, 0, 3);
    // Each field alone decides one newer case and one not-newer case; an equal version is not
    // older.
    const Case cases[] = {
        {Make(1, 0, 4), true},  {Make(1, 1, 0), true},  {Make(2, 0, 0), true},
        {Make(1, 0, 3), false}, {Make(0, 9, 9), false}, {Make(1, 0, 2), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(running.IsOlderThan(c.other), c.older) << "1.0.3 vs " << Text(c.other);
}

} // namespace korvanth::client::test
