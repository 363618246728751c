/*
 * Tests the name checks in TransferNames.h. A table of local paths goes through IsSafeLocalPath,
 * and remote names from MakeUniqueRemoteName are checked for their shape and for being different
 * each time. It also checks which notification texts ParseNotification accepts and that Text()
 * rebuilds them.
 */
#include "assistant/TransferNames.h"

#include <gtest/gtest.h>

#include <regex>

namespace korvanth::assistant::test {

TEST(TransferNamesTest, LocalPathsEndInAPlainNameAndNeverClimb)
{
    struct Case { const char* path; bool safe; };
    // Backslash separators pass. A ".." component anywhere, a trailing separator, a final name
    // starting with '.', a carriage return or an empty path must each fail.
    const Case cases[] = {
        {"/home/ann/Downloads/x.png", true}, {"x.png", true}, {"\\home\\ann\\x.png", true},
        {"/home/ann/../bob/x.png", false}, {"/home/ann/x/..", false}, {"/home/ann/", false},
        {"/home/ann/.profile", false}, {"/home/ann/x\r.png", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeLocalPath(c.path), c.safe) << c.path;
}

TEST(TransferNamesTest, UniqueRemoteNamesKeepTheOriginalName)
{
    const std::string a = MakeUniqueRemoteName("photo.jpg");
    const std::string b = MakeUniqueRemoteName("photo.jpg");
    // The name is eight lower-case hex digits and '_', then the name unchanged; two calls on one
    // name must differ, and the result must still pass the plain-name rule.
    EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{8}_photo\\.jpg"))) << a;
    EXPECT_NE(a, b);
    EXPECT_TRUE(IsPlainFileName(a));
}

TEST(TransferNamesTest, NotificationsNeedThreeNonEmptyParts)
{
    auto n = ParseNotification("bob@localhost~x.png~.hi.");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->recipient, "bob@localhost");
    EXPECT_EQ(n->fileName, "x.png");
    EXPECT_EQ(n->description, ".hi.");
    // The description keeps any further '~'.
    n = ParseNotification("bob@localhost~x.png~.a~b.");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->description, ".a~b.");
    EXPECT_EQ(n->Text(), "bob@localhost~x.png~.a~b.");
    // Each bad text lacks a '~' separator or leaves the recipient, file name or description empty.
    for (const char* bad : {"", "bob", "bob~x.png", "~x.png~d", "bob~~d", "bob~x.png~"})
        EXPECT_FALSE(ParseNotification(bad)) << bad;
}

} // namespace korvanth::assistant::test
