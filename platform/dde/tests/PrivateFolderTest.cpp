/*
 * Tests the private folder and the instance marker against a temporary runtime folder. SetUp
 * points XDG_RUNTIME_DIR at a fresh folder and TearDown unsets it, so the private folder always
 * resolves to "<temp>/korvanth". The tests cover creation with mode 0700 and later narrowing,
 * refusal of a link or a file in the folder's place, which names yield paths, and the marker's
 * locking, including a lock file left behind.
 */
#include "platform/dde/PrivateFolder.h"
#include "platform/dde/InstanceMarker.h"
#include "platform/paths/tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace platform::dde;

namespace {

// Points XDG_RUNTIME_DIR at a fresh temporary folder for one test.
class PrivateFolderTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }

    // Declared before m_runtime, and members are initialised in declaration order, so the folder
    // exists before m_runtime reads its path.
    platform::paths::test::TempFolder m_temp{"korvanth-dde-test"};
    fs::path m_runtime = m_temp.Native();
};

} // namespace

TEST_F(PrivateFolderTest, CreatesAPrivateFolderAndNarrowsWiderPermissions)
{
    auto folder = GetPrivateFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, (m_runtime / "korvanth").string());
    struct stat st {};
    ASSERT_EQ(::lstat(folder->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::chmod(folder->c_str(), 0755);
    ASSERT_TRUE(GetPrivateFolder());
    ASSERT_EQ(::lstat(folder->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(PrivateFolderTest, RefusesASymbolicLinkOrAFileInItsPlace)
{
    fs::create_directory(m_runtime / "elsewhere");
    // The link points at a real folder, yet lstat sees the link itself, so the folder is refused.
    fs::create_directory_symlink(m_runtime / "elsewhere", m_runtime / "korvanth");
    std::string error;
    EXPECT_FALSE(GetPrivateFolder(&error));
    EXPECT_FALSE(error.empty());
    // GetPrivatePath goes through GetPrivateFolder, so it fails as well.
    EXPECT_FALSE(GetPrivatePath("AdServerClient"));

    fs::remove(m_runtime / "korvanth");
    { std::FILE* f = std::fopen((m_runtime / "korvanth").c_str(), "w"); std::fclose(f); }
    EXPECT_FALSE(GetPrivateFolder());
}

TEST_F(PrivateFolderTest, PathsAreMadeOnlyFromPlainNames)
{
    struct Case { const char* name; bool ok; };
    const Case cases[] = {
        {"AdServerClient", true}, {"Quorvale.lock", true}, {"", false}, {".", false},
        {"..", false}, {"../x", false}, {"a/b", false}, {"a\\b", false}, {"x\n", false},
    };
    for (const auto& c : cases) {
        auto path = GetPrivatePath(c.name);
        EXPECT_EQ(static_cast<bool>(path), c.ok) << c.name;
        if (path) {
            // An accepted name is appended unchanged to the private folder.
            EXPECT_EQ(*path, (m_runtime / "korvanth" / c.name).string());
        }
    }
}

TEST_F(PrivateFolderTest, OnlyOneHolderOfTheMarkerAndAStaleMarkerCountsAsAbsent)
{
    EXPECT_FALSE(IsInstanceRunning("Quorvale"));
    {
        auto first = InstanceMarker::Acquire("Quorvale");
        ASSERT_TRUE(first);
        EXPECT_TRUE(IsInstanceRunning("Quorvale"));
        // flock locks belong to the open file, and Acquire opens the file again, so even the same
        // process is refused while `first` lives.
        EXPECT_FALSE(InstanceMarker::Acquire("Quorvale"));
        // A different title maps to a different lock file, which nobody holds.
        EXPECT_FALSE(IsInstanceRunning("Other"));
    }
    // The file stays behind but nobody holds it.
    EXPECT_TRUE(fs::exists(m_runtime / "korvanth" / "Quorvale.lock"));
    // Destroying `first` closed its descriptor, which released the lock.
    EXPECT_FALSE(IsInstanceRunning("Quorvale"));
    EXPECT_TRUE(InstanceMarker::Acquire("Quorvale"));
}
