// The helpers every module's tests share: a wait that says what it waited
// for, and whole files that keep every byte.
#include "platform/paths/tests/support/FileBytes.h"
#include "platform/paths/tests/support/TempFolder.h"
#include "platform/paths/tests/support/WaitUntil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace platform::paths::test;

// The predicate counts its looks and holds on the third, so the wait must stop right after that
// look and leave looks at exactly 3.
TEST(WaitUntil, EndsWhenThePredicateHoldsAndNamesWhatItWaitedForOtherwise)
{
    int looks = 0;
    EXPECT_TRUE(WaitUntil([&] { return ++looks == 3; }, "the third look"));
    EXPECT_EQ(looks, 3);

    // A predicate that never holds with a 20 ms bound fails quickly, and the failure message must
    // carry the text passed as what.
    const ::testing::AssertionResult failed =
        WaitUntil([] { return false; }, "nothing happens", std::chrono::milliseconds(20));
    EXPECT_FALSE(failed);
    EXPECT_THAT(failed.message(), ::testing::HasSubstr("in vain, for: nothing happens"));
}

TEST(FileBytes, WritingMakesTheFolderAndReadingGivesEveryByteBack)
{
    TempFolder folder("korvanth-file-bytes");
    const std::filesystem::path file = std::filesystem::path(folder.Native()) / "new" / "deeper" / "file.bin";
    // Six bytes built with an explicit length so the embedded NUL survives, along with CR LF and
    // 0xff, which a text-mode stream could alter.
    const std::string bytes("a\0b\r\n\xff", 6);
    WriteAll(file, bytes);
    EXPECT_EQ(ReadAll(file), bytes);
    WriteAll(file, "x");
    EXPECT_EQ(ReadAll(file), "x") << "a write replaces the file";
    // A file that does not exist reads as an empty string rather than throwing.
    EXPECT_EQ(ReadAll(file.parent_path() / "missing"), "");

    // Equal seeds must give equal patterns, and different seeds different ones.
    EXPECT_EQ(PatternBytes(64, 7), PatternBytes(64, 7));
    EXPECT_NE(PatternBytes(64, 7), PatternBytes(64, 8));
}
