#include "platform/paths/Paths.h"
#include "platform/paths/tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace paths = platform::paths;

namespace {

// A private temporary folder with a small tree, removed afterwards.
class PathsTest : public ::testing::Test {
protected:
    void MakeFolder(const std::string& relative) { ASSERT_EQ(::mkdir((m_native + "/" + relative).c_str(), 0755), 0); }

    void MakeFile(const std::string& relative, const std::string& contents = "x")
    {
        std::ofstream out(m_native + "/" + relative, std::ios::binary);
        out << contents;
        ASSERT_TRUE(out.good());
    }

    paths::test::TempFolder m_folder{"korvanth-paths"};
    const std::string m_native = m_folder.Native();
    const std::string m_internal = m_folder.Internal();
};

} // namespace

TEST(PathForms, ConvertBetweenNativeAndInternalForm)
{
    struct Case {
        const char* internal;
        const char* native;
    };
    // Folders that do not exist keep their names as given.
    const Case cases[] = {
        {"\\nonexistent-korvanth\\k", "/nonexistent-korvanth/k"},
        {"\\nonexistent-korvanth\\k\\scenes/\\CITY\\CITY.TNX", "/nonexistent-korvanth/k/scenes/CITY/CITY.TNX"},
        {"\\nonexistent-korvanth\\scenes/", "/nonexistent-korvanth/scenes/"},
        {"nonexistent-korvanth\\a\\\\b", "nonexistent-korvanth/a/b"},
        {"\\", "/"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paths::ToNative(c.internal), c.native) << c.internal;

    EXPECT_EQ(paths::ToInternal("/opt/k"), "\\opt\\k");
    EXPECT_EQ(paths::ToInternal("/"), "\\");
    EXPECT_EQ(paths::ToInternal("relative/file.txt"), "relative\\file.txt");
    // Already internal: unchanged, including a '/' that the system's own rules put there.
    EXPECT_EQ(paths::ToInternal("\\opt\\k\\scenes/"), "\\opt\\k\\scenes/");
}

TEST(PathForms, OneSeparatorStyleTurnsMixedAndRepeatedSeparatorsIntoOneBackslash)
{
    const std::pair<const char*, const char*> cases[] = {
        // As earlier versions stored content paths.
        {"\\opt\\k\\scenes/\\CITY\\CITY.TNX", "\\opt\\k\\scenes\\CITY\\CITY.TNX"},
        {"\\opt\\k\\scenes/", "\\opt\\k\\scenes\\"},
        {"/opt//k/a.tnx", "\\opt\\k\\a.tnx"},
        {"\\opt\\k\\scenes\\CITY\\CITY.TNX", "\\opt\\k\\scenes\\CITY\\CITY.TNX"},
        {"nothing", "nothing"},
        {"", ""},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(paths::WithOneSeparatorStyle(given), expected) << given;
}

TEST(PathForms, SplitAtTheLastSeparatorOfEitherKind)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* file;
    };
    const Case cases[] = {
        {"\\opt\\k\\scenes/\\CITY\\CITY.TNX", "\\opt\\k\\scenes/\\CITY", "CITY.TNX"},
        {"\\opt\\k\\scenes/", "\\opt\\k\\scenes", ""},
        {"/home/user/pic.tga", "/home/user", "pic.tga"},
        {"a/b\\c", "a/b", "c"},
        {"plain.txt", "", "plain.txt"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paths::GetFolderPart(c.path), c.folder) << c.path;
        EXPECT_EQ(paths::GetFileNamePart(c.path), c.file) << c.path;
    }
}

TEST_F(PathsTest, ResolvesEachMissingComponentIgnoringCase)
{
    MakeFolder("Scenes");
    MakeFolder("Scenes/City");
    MakeFile("Scenes/City/City.tnx", "scene");

    const std::string path = m_internal + "\\scenes/\\CITY\\CITY.TNX";
    EXPECT_EQ(paths::ToNative(path), m_native + "/Scenes/City/City.tnx");
    EXPECT_TRUE(paths::FileExists(path));
    EXPECT_EQ(paths::ReadFile(path), "scene");
    EXPECT_EQ(paths::FileSize(path), 5u);
    EXPECT_TRUE(paths::DirectoryExists(m_internal + "\\SCENES\\city"));

    // After the first component that cannot be found the rest stays as given.
    EXPECT_EQ(paths::ToNative(m_internal + "\\SCENES\\Missing\\CITY"), m_native + "/Scenes/Missing/CITY");
    EXPECT_FALSE(paths::FileExists(m_internal + "\\scenes\\city\\other.tnx"));
}

TEST_F(PathsTest, ExactNameWinsThenFirstInSortedOrder)
{
    MakeFolder("data");
    MakeFolder("Data");
    MakeFile("data/x", "lower");
    MakeFile("Data/x", "upper");

    EXPECT_EQ(paths::ToNative(m_internal + "\\data\\x"), m_native + "/data/x");
    EXPECT_EQ(paths::ToNative(m_internal + "\\Data\\x"), m_native + "/Data/x");
    // Neither matches exactly: the first of the two in listing order.
    EXPECT_EQ(paths::ToNative(m_internal + "\\DATA\\x"), m_native + "/Data/x");
}

TEST_F(PathsTest, ListsSortedByUpperCasedNameWithoutFollowingFolderLinks)
{
    MakeFile("b.txt");
    MakeFile("A.txt");
    MakeFile("_x");
    MakeFile("a2");
    MakeFolder("Zeta");
    MakeFolder("real");
    ASSERT_EQ(::symlink((m_native + "/real").c_str(), (m_native + "/link").c_str()), 0);

    const std::vector<paths::DirEntry> entries = paths::ListDirectory(m_internal + "\\");
    std::vector<std::string> names;
    for (const paths::DirEntry& entry : entries)
        names.push_back(entry.name + (entry.isDirectory ? "/" : ""));
    const std::vector<std::string> expected = {"./", "../", "A.txt", "a2", "b.txt", "link", "real/", "Zeta/", "_x"};
    EXPECT_EQ(names, expected);

    // The link still reaches its folder when used as a path.
    EXPECT_TRUE(paths::DirectoryExists(m_internal + "\\LINK"));
    EXPECT_TRUE(paths::ListDirectory(m_internal + "\\missing").empty());
}

TEST_F(PathsTest, AtomicWriteReplacesWholeFileAndLeavesNothingBehind)
{
    const std::string file = m_internal + "\\settings.ini";
    ASSERT_TRUE(paths::WriteFileAtomic(file, "first version, rather long\n"));
    ASSERT_EQ(::chmod((m_native + "/settings.ini").c_str(), 0640), 0);
    ASSERT_TRUE(paths::WriteFileAtomic(m_internal + "\\SETTINGS.INI", "second\n"));

    EXPECT_EQ(paths::ReadFile(file), "second\n");
    struct stat st;
    ASSERT_EQ(::stat((m_native + "/settings.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Only the file itself: no temporary left over, no second file of another case.
    EXPECT_EQ(paths::ListDirectory(m_internal).size(), 3u);

    // Through a link the linked file is replaced and the link stays.
    MakeFolder("kept");
    MakeFile("kept/real.ini", "old");
    ASSERT_EQ(::symlink((m_native + "/kept/real.ini").c_str(), (m_native + "/linked.ini").c_str()), 0);
    ASSERT_TRUE(paths::WriteFileAtomic(m_internal + "\\linked.ini", "new"));
    EXPECT_EQ(paths::ReadFile(m_internal + "\\kept\\real.ini"), "new");
    struct stat linkStat;
    ASSERT_EQ(::lstat((m_native + "/linked.ini").c_str(), &linkStat), 0);
    EXPECT_TRUE(S_ISLNK(linkStat.st_mode));

    EXPECT_FALSE(paths::WriteFileAtomic(m_internal + "\\missing\\file", "x"));
    EXPECT_FALSE(paths::ReadFile(m_internal + "\\missing\\file").has_value());
}

TEST_F(PathsTest, FileHelpersGoThroughTheConversion)
{
    ASSERT_TRUE(paths::CreateDirectory(m_internal + "\\Logs"));
    EXPECT_TRUE(paths::CreateDirectory(m_internal + "\\LOGS"));  // already there
    ASSERT_TRUE(paths::AppendFile(m_internal + "\\logs\\a.txt", "one "));
    ASSERT_TRUE(paths::AppendFile(m_internal + "\\LOGS\\A.TXT", "two"));
    EXPECT_EQ(paths::ReadFile(m_internal + "\\Logs\\a.txt"), "one two");

    std::FILE* file = paths::OpenFile(m_internal + "\\logs\\A.txt", "rb");
    ASSERT_NE(file, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, 3, file), 3u);
    std::fclose(file);
    EXPECT_STREQ(buffer, "one");

    EXPECT_TRUE(paths::RemoveFile(m_internal + "\\LOGS\\a.TXT"));
    EXPECT_FALSE(paths::FileExists(m_internal + "\\Logs\\a.txt"));
    EXPECT_FALSE(paths::RemoveFile(m_internal + "\\Logs\\a.txt"));
}

TEST_F(PathsTest, WorkingFolderIsKeptInInternalForm)
{
    MakeFolder("Program");
    ASSERT_TRUE(paths::SetWorkingFolder(m_internal + "\\program"));
    EXPECT_EQ(paths::GetWorkingFolder(), m_internal + "\\Program");
    // Relative paths resolve against it.
    MakeFile("Program/korvanth.ini", "[Chat]\n");
    EXPECT_TRUE(paths::FileExists("KORVANTH.INI"));
    EXPECT_FALSE(paths::SetWorkingFolder(m_internal + "\\nowhere"));
    EXPECT_EQ(paths::GetWorkingFolder(), m_internal + "\\Program");
}
