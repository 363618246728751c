// Every input the loader's fuzzer ever broke on is kept as a file in
// tests/regressions/ and replayed here: a new fault costs a file, not a test.

#include "SceneInvariants.h"

#include "platform/paths/Paths.h"

#include <gtest/gtest.h>

namespace {

// Replays every file of a source folder (README aside); the number replayed.
int ReplayFolder(const char* sourceFolder)
{
    const std::string folder = platform::paths::ToInternal(std::string(KORVANTH_SOURCE_DIR "/") + sourceFolder);
    int replayed = 0;
    for (const auto& entry : platform::paths::ListDirectory(folder)) {
        if (entry.isDirectory || entry.name == "README") continue;
        const std::optional<std::string> bytes = platform::paths::ReadFile(folder + "\\" + entry.name);
        EXPECT_TRUE(bytes) << entry.name;
        if (!bytes) continue;
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(Tnx::test::CheckFuzzInput(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), "");
        ++replayed;
    }
    return replayed;
}

} // namespace

TEST(FuzzRegressions, EveryKeptInputHoldsTheLoaderInvariants)
{
    EXPECT_GT(ReplayFolder("engine/core/tests/regressions"), 0) << "no regression files";
}

// The fuzzer's hand-made seeds hold them too (the fuzz run starts from them).
TEST(FuzzRegressions, EverySeedHoldsTheLoaderInvariants)
{
    EXPECT_GT(ReplayFolder("engine/core/fuzz/seeds"), 0) << "no seed files";
}
