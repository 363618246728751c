// Every input the loader's fuzzer ever broke on is kept as a file in
// tests/regressions/ and replayed here: a new fault costs a file, not a test.

#include "SceneInvariants.h"

#include "platform/paths/Paths.h"

#include <gtest/gtest.h>

TEST(FuzzRegressions, EveryKeptInputHoldsTheLoaderInvariants)
{
    const std::string folder = platform::paths::ToInternal(KORVANTH_SOURCE_DIR "/engine/core/tests/regressions");
    int replayed = 0;
    for (const auto& entry : platform::paths::ListDirectory(folder)) {
        if (entry.isDirectory || entry.name == "README") continue;
        const std::optional<std::string> bytes = platform::paths::ReadFile(folder + "\\" + entry.name);
        ASSERT_TRUE(bytes) << entry.name;
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(Tnx::test::CheckFuzzInput(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), "");
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "no regression files in " << folder;
}
