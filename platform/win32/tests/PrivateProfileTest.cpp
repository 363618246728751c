#include "platform/win32/PrivateProfile.h"
#include "platform/paths/Paths.h"
#include "platform/paths/tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace paths = platform::paths;
using platform::win32::GetPrivateProfileString;
using platform::win32::WritePrivateProfileString;

namespace {

std::string DataFile(const std::string& name)
{
    return paths::ToInternal(std::string(KORVANTH_TEST_DATA_DIR) + "/" + name);
}

// A private copy of a fixture file in a temporary folder.
class ProfileFile : public ::testing::Test {
protected:
    void CopyFixture(const std::string& name) { ASSERT_TRUE(paths::WriteFileAtomic(m_path, *paths::ReadFile(DataFile(name)))); }

    std::string Contents() { return paths::ReadFile(m_path).value_or("<missing>"); }

    paths::test::TempFolder m_folder{"korvanth-profile"};
    const std::string m_path = m_folder.Internal() + "\\test.ini";
};

} // namespace

TEST(PrivateProfile, ReadsWithProfileFileSemantics)
{
    const std::string path = DataFile("profile.ini");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Chat", "username", "ana"},                      // blanks around '=' trimmed
        {"CHAT", "USERNAME", "ana"},                      // names ignore case
        {"Chat", "quoted", "  spaced value  "},           // one pair of quotes stripped, inside kept
        {"Chat", "single", "x"},
        {"Chat", "mismatched", "\"x'"},                   // quotes that do not match stay
        {"Chat", "onequote", "\""},
        {"chat", "mixed_case", "Value"},
        {"Chat", "empty", ""},                            // present and empty: not the default
        {"Chat", "spaced key", "spaced value"},
        {"Chat", "; commented", "<default>"},             // comments are no keys
        {"Chat", "commented", "<default>"},
        {"Chat", "first", "1"},                           // first matching key wins
        {"Chat", "no equals sign here", "<default>"},
        {"Chat", "novalue", "<default>"},
        {"Chat", "late", "<default>"},                    // only the first section of a name counts
        {"Chat", "missing", "<default>"},
        {"Sound", "MasterVolume", "0.750000"},
        {"Sound", "username", "in sound"},
        {"Dialogs", "username", "<default>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "<default>", path), c.expected)
            << "[" << c.section << "] " << c.key;

    EXPECT_EQ(GetPrivateProfileString("Chat", "username", "fallback", DataFile("absent.ini")), "fallback");
}

TEST(PrivateProfile, ReadsFilesWithCrLfLineEnds)
{
    const std::string path = DataFile("crlf.ini");
    EXPECT_EQ(GetPrivateProfileString("Chat", "username", "", path), "Ana");
    EXPECT_EQ(GetPrivateProfileString("Sound", "MasterVolume", "", path), "0.5");
}

TEST_F(ProfileFile, RewritingAKeyKeepsEveryOtherLineByteForByte)
{
    CopyFixture("profile.ini");
    const std::string before = Contents();
    ASSERT_TRUE(WritePrivateProfileString("CHAT", "USERNAME", std::string("bo"), m_path));

    std::string expected = before;
    expected.replace(expected.find("username = ana"), 14, "USERNAME=bo");
    EXPECT_EQ(Contents(), expected);
}

TEST_F(ProfileFile, NewKeysAndSectionsGoToTheEndOfTheirPlace)
{
    CopyFixture("profile.ini");
    ASSERT_TRUE(WritePrivateProfileString("Sound", "Extra", std::string("1"), m_path));
    ASSERT_TRUE(WritePrivateProfileString("Dialogs", "m_about_window_pos", std::string("10,20"), m_path));
    ASSERT_TRUE(WritePrivateProfileString("Chat", "first", std::nullopt, m_path));
    ASSERT_TRUE(WritePrivateProfileString("Chat", "never there", std::nullopt, m_path));

    EXPECT_EQ(Contents(), *paths::ReadFile(DataFile("profile.golden.ini")));
    // The second "first" line now answers.
    EXPECT_EQ(GetPrivateProfileString("Chat", "first", "", m_path), "2");
}

TEST_F(ProfileFile, FirstWriteCreatesFileAndSection)
{
    ASSERT_TRUE(WritePrivateProfileString("Chat", "never there", std::nullopt, m_path));
    EXPECT_FALSE(paths::FileExists(m_path));  // removing nothing creates nothing

    ASSERT_TRUE(WritePrivateProfileString("Chat", "timeout", std::string("2.500000"), m_path));
    ASSERT_TRUE(WritePrivateProfileString("Chat", "mute_audio", std::string("false"), m_path));
    ASSERT_TRUE(WritePrivateProfileString("Sound", "MasterVolume", std::string("1.000000"), m_path));
    EXPECT_EQ(Contents(), "[Chat]\ntimeout=2.500000\nmute_audio=false\n[Sound]\nMasterVolume=1.000000\n");
}

TEST_F(ProfileFile, FilesWithCrLfKeepTheirLineEnds)
{
    CopyFixture("crlf.ini");
    ASSERT_TRUE(WritePrivateProfileString("Chat", "username", std::string("Bo"), m_path));
    ASSERT_TRUE(WritePrivateProfileString("Chat", "scene", std::string("x.tnx"), m_path));
    ASSERT_TRUE(WritePrivateProfileString("Dialogs", "a_pos", std::string("1,2"), m_path));
    EXPECT_EQ(Contents(), "; Settings of the client\r\n[Chat]\r\nusername=Bo\r\nscene=x.tnx\r\n\r\n[Sound]\r\n"
                          "MasterVolume=0.5\r\n[Dialogs]\r\na_pos=1,2\r\n");
}

TEST_F(ProfileFile, LastLineWithoutLineEndStillGetsNewKeysBelowIt)
{
    ASSERT_TRUE(paths::WriteFileAtomic(m_path, "[Chat]\nusername=ana"));
    ASSERT_TRUE(WritePrivateProfileString("Chat", "avatar", std::string("a.tnx"), m_path));
    EXPECT_EQ(Contents(), "[Chat]\nusername=ana\navatar=a.tnx\n");
}

TEST_F(ProfileFile, RefusesWritesThatWouldChangeTheFileStructure)
{
    CopyFixture("profile.ini");
    const std::string before = Contents();
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case refused[] = {
        {"BuddyAvatarFiles", "evil=x", "a"},
        {"BuddyAvatarFiles", "evil\nusername", "a"},
        {"BuddyAvatarFiles", "evil\r", "a"},
        {"BuddyAvatarFiles", "[Chat]", "a"},
        {"BuddyAvatarFiles", " [Chat", "a"},
        {"BuddyAvatarFiles", ";hidden", "a"},
        {"BuddyAvatarFiles", "", "a"},
        {"BuddyAvatarFiles", "buddy@host", "a\n[Chat]\nusername=mallory"},
        {"BuddyAvatarFiles", "buddy@host", "a\rb"},
        {"Chat]\n[Sound", "x", "a"},
        {"", "x", "a"},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, std::string(c.value), m_path)) << c.key;
    EXPECT_EQ(Contents(), before);

    // JIDs and paths with the usual characters are fine.
    EXPECT_TRUE(WritePrivateProfileString("BuddyAvatarFiles", "bo@chat.example/home",
                                          std::string("\\opt\\k\\avatars/\\BO\\01_BO.TNX"), m_path));
    EXPECT_EQ(GetPrivateProfileString("BuddyAvatarFiles", "BO@chat.example/home", "", m_path),
              "\\opt\\k\\avatars/\\BO\\01_BO.TNX");
}

TEST_F(ProfileFile, LongValuesAreKeptWhole)
{
    const std::string value(5000, 'v');
    ASSERT_TRUE(WritePrivateProfileString("Chat", "scene", value, m_path));
    EXPECT_EQ(GetPrivateProfileString("Chat", "scene", "", m_path), value);
}

TEST_F(ProfileFile, FailedWriteLeavesNoFile)
{
    const std::string path = m_folder.Internal() + "\\no folder\\test.ini";
    EXPECT_FALSE(WritePrivateProfileString("Chat", "a", std::string("b"), path));
    EXPECT_EQ(GetPrivateProfileString("Chat", "a", "default", path), "default");
}
