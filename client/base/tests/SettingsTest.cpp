/*
 * Tests the Settings singleton: typed reads and writes of an ini file in the working folder, the
 * fixed path, writing numbers with a decimal point whatever the locale, bounded buffer reads,
 * refusing text that would add lines, notices for writes that fail, and keeping the password out
 * of the file. Each case goes through the SettingsTest fixture, which enters a fresh temporary
 * folder and captures the debug output before the case body runs. The first Settings::Instance
 * call must come after SetUp, and after InstallFixture when a case needs the sample file. The file
 * is then checked by its exact text, the log by substrings and counts.
 */
#include "client/base/Settings.h"
#include "client/base/DebugLog.h"
#include "platform/paths/Paths.h"
#include "platform/paths/tests/support/TempFolder.h"
#include "platform/win32/CredentialStore.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/tests/support/LastingCredentialStore.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace korvanth::client::test {

namespace paths = platform::paths;
namespace win32 = platform::win32;

namespace {

// Every case runs in a process of its own (the settings path is fixed on
// first use), from a fresh temporary working folder entered before
// Settings::Instance is first called. The debug output is captured.
class SettingsTest : public ::testing::Test {
protected:
    // Entering the temporary folder here, before any case body, makes the path that Settings fixes
    // on its first use point inside that folder.
    void SetUp() override
    {
        // An assertion that fails in SetUp ends the case before its body runs, so no case can
        // touch a settings file outside the temporary folder.
        ASSERT_TRUE(paths::SetWorkingFolder(m_folder.Internal()));
        // Debug output is appended to m_log, and the sink that was there before is kept so that
        // TearDown can restore it.
        m_previousSink = win32::SetDebugSink([this](const std::string& text) { m_log += text; });
    }

    void TearDown() override
    {
        win32::SetDebugSink(m_previousSink);
        // Drops any credential store a case installed, so a store meant for a password case does
        // not reach later code.
        win32::SetCredentialStore(nullptr);
    }

    void InstallFixture()
    {
        // Copies the sample data file to the settings path. The optional returned by ReadFile is
        // dereferenced, so the sample file must exist.
        ASSERT_TRUE(paths::WriteFileAtomic(IniPath(), *paths::ReadFile(Data("korvanth.ini"))));
    }

    // KORVANTH_TEST_DATA_DIR is a build-time text; ToInternal turns it into the path form that the
    // paths functions take.
    static std::string Data(const std::string& name) { return paths::ToInternal(std::string(KORVANTH_TEST_DATA_DIR) + "/" + name); }
    // The expected settings path uses the internal form with a backslash separator, the same form
    // GetPath returns.
    std::string IniPath() const { return m_folder.Internal() + "\\korvanth.ini"; }
    // A missing file reads as "<missing>", so a comparison with the expected text fails with a
    // message instead of throwing.
    std::string IniText() const { return paths::ReadFile(IniPath()).value_or("<missing>"); }

    // This member is built before SetUp runs, so the folder already exists when SetUp enters it.
    paths::test::TempFolder m_folder{"korvanth-settings"};
    std::string m_log;
    win32::DebugSink m_previousSink;
};

} // namespace

TEST_F(SettingsTest, TypedReadsFollowTheFormattedDefaultRules)
{
    InstallFixture();
    // The sample file is copied before the first Instance call, so these reads find it.
    Settings& s = Settings::Instance();

    // Present values, read with the conversion rules of their type.
    EXPECT_TRUE(s.ReadBool(SETTINGS_CHAT, "mute_audio", false));  // TRUE, any case of section and key
    // A present value that is not a number converts to 0 rather than falling back to the default
    // 3.
    EXPECT_EQ(s.ReadInt(SETTINGS_CHAT, "camera_cuts", 3), 0);      // abc
    EXPECT_EQ(s.ReadFloat(SETTINGS_CHAT, "timeout", 2.5f), 0.0f);  // present but empty: not the default
    EXPECT_EQ(s.ReadInt(SETTINGS_CHAT, "timeout", 7), 0);
    EXPECT_FALSE(s.ReadBool(SETTINGS_CHAT, "timeout", true));
    EXPECT_EQ(s.ReadInt(SETTINGS_CHAT, "reconnect_timeout", 30), 12);         // leading digits
    EXPECT_EQ(s.ReadFloat(SETTINGS_CHAT, "day_night_cycle", 0.3f), 0.75f);    // leading number
    EXPECT_EQ(s.ReadFloat(SETTINGS_CHAT, "camera_fov", 37.8493f), 0.0f);      // abc
    EXPECT_EQ(s.ReadString(SETTINGS_CHAT, "username"), "Ana");
    // The quotes around the value in the file are stripped, and the mixed separators come back as
    // written.
    EXPECT_EQ(s.ReadString(SETTINGS_CHAT, "scene"), "\\opt\\k\\scenes/\\CITY\\CITY.TNX");  // quotes stripped
    EXPECT_EQ(s.ReadFloat(SETTINGS_SOUND, "MasterVolume", 1.0f), 0.5f);
    EXPECT_EQ(s.ReadString(SETTINGS_DIALOGS, "m_about_window_pos"), "10,20");

    // Missing keys give the default, passed through its text form.
    EXPECT_EQ(s.ReadInt(SETTINGS_CHAT, "missing", -42), -42);
    // 37.8493f is written as "37.849300", and reading that text back gives the same float, so the
    // comparison can be exact.
    EXPECT_EQ(s.ReadFloat(SETTINGS_CHAT, "missing", 37.8493f), 37.8493f);
    EXPECT_TRUE(s.ReadBool(SETTINGS_CHAT, "missing", true));
    EXPECT_FALSE(s.ReadBool(SETTINGS_CHAT, "missing", false));
    EXPECT_EQ(s.ReadString(SETTINGS_CHAT, "avatar"), "nothing");
    // The key username exists only under the Chat section, so reading it from another section
    // gives the default.
    EXPECT_EQ(s.ReadString(SETTINGS_BUDDY_AVATAR_FILES, "username"), "nothing");  // keys belong to their section
    EXPECT_EQ(s.ReadString(7, "username"), "nothing");                            // no such section
}

TEST_F(SettingsTest, BoolIsTrueOnlyForTheWordTrue)
{
    struct Case {
        const char* text;
        bool expected;
    };
    // Surrounding blanks are trimmed, so " true " counts; "1", "yes", "on" and "truex" do not.
    const Case cases[] = {{"true", true}, {"TRUE", true}, {"True", true}, {" true ", true},
                          {"1", false},   {"yes", false}, {"on", false},  {"truex", false}, {"", false}};
    Settings& s = Settings::Instance();
    for (const Case& c : cases) {
        s.WriteString(SETTINGS_CHAT, "mute_audio", c.text);
        // The default given is the opposite of the expected result, so a read that fell back to
        // the default would fail the case.
        EXPECT_EQ(s.ReadBool(SETTINGS_CHAT, "mute_audio", !c.expected), c.expected) << "'" << c.text << "'";
    }
}

TEST_F(SettingsTest, PathIsFixedAtFirstUseAndFirstWriteCreatesTheFile)
{
    Settings& s = Settings::Instance();
    // The path is fixed at the first Instance call, inside the temporary folder.
    EXPECT_EQ(s.GetPath(), IniPath());
    // With no file, reads give their defaults and create no file.
    EXPECT_EQ(s.ReadInt(SETTINGS_CHAT, "camera_cuts", 3), 3);  // no file: defaults
    EXPECT_FALSE(paths::FileExists(IniPath()));

    ASSERT_TRUE(paths::CreateDirectory(m_folder.Internal() + "\\elsewhere"));
    // The working folder changes after first use, and the later write must still go to the fixed
    // path.
    ASSERT_TRUE(paths::SetWorkingFolder(m_folder.Internal() + "\\elsewhere"));
    Settings::Instance().WriteInt(SETTINGS_CHAT, "camera_cuts", 2);

    // The first write creates the file with only the section header and the one key.
    EXPECT_EQ(IniText(), "[Chat]\ncamera_cuts=2\n");
    // This relative name resolves in the folder just entered, so it shows that nothing was written
    // there.
    EXPECT_FALSE(paths::FileExists("korvanth.ini"));
    EXPECT_EQ(Settings::Instance().ReadInt(SETTINGS_CHAT, "camera_cuts", 3), 2);
}

TEST_F(SettingsTest, WritesUseTheFixedTextFormsAndKeepTheRestOfTheFile)
{
    InstallFixture();
    Settings& s = Settings::Instance();
    // Rewriting one key leaves every other line of the sample as it was; the golden file holds the
    // whole expected text.
    s.WriteFloat(SETTINGS_CHAT, "timeout", 2.5f);
    EXPECT_EQ(IniText(), *paths::ReadFile(Data("korvanth.golden.ini")));

    s.WriteInt(SETTINGS_SOUND, "count", -17);
    s.WriteBool(SETTINGS_SOUND, "flag", true);
    s.WriteFloat(SETTINGS_SOUND, "MasterVolume", 0.3f);
    s.WriteFloat(SETTINGS_SOUND, "big", 123456.789f);
    s.WriteString(SETTINGS_BUDDY_AVATAR_FILES, "bo@chat.example", "\\opt\\k\\avatars/\\BO\\01_BO.TNX");
    const std::string text = IniText();
    EXPECT_NE(text.find("\ncount=-17\n"), std::string::npos);
    EXPECT_NE(text.find("\nflag=true\n"), std::string::npos);
    // Floats are written with six decimals, as "%f" would print them in the C locale.
    EXPECT_NE(text.find("\nMasterVolume=0.300000\n"), std::string::npos);
    // 123456.789f is stored as 123456.7890625, which prints with six decimals as 123456.789062.
    EXPECT_NE(text.find("\nbig=123456.789062\n"), std::string::npos);
    // A key with '@' and '.' is accepted, and the section that did not exist yet is added with its
    // header.
    EXPECT_NE(text.find("[BuddyAvatarFiles]\nbo@chat.example=\\opt\\k\\avatars/\\BO\\01_BO.TNX\n"), std::string::npos);

    // After DeleteKey the key's line is gone and a read gives the default again.
    s.DeleteKey(SETTINGS_SOUND, "count");
    EXPECT_EQ(s.ReadInt(SETTINGS_SOUND, "count", 5), 5);
    EXPECT_EQ(IniText().find("count="), std::string::npos);
}

TEST_F(SettingsTest, FloatsAreWrittenAndReadWithADecimalPointUnderADecimalCommaLocale)
{
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not generated on this machine (scripts/install-deps generates it)";
    char probe[32];
    std::snprintf(probe, sizeof probe, "%f", 2.5);
    // Checks that printf really prints a decimal comma; without that, the case would prove
    // nothing.
    ASSERT_STREQ(probe, "2,500000");  // the locale is really in force

    Settings& s = Settings::Instance();
    s.WriteFloat(SETTINGS_CHAT, "timeout", 2.5f);
    const std::string text = IniText();
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(text, "[Chat]\ntimeout=2.500000\n");

    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // Under the comma locale, the text "2.500000" still reads as 2.5.
    EXPECT_EQ(s.ReadFloat(SETTINGS_CHAT, "timeout", 0.0f), 2.5f);
    // With no sample file installed this key is missing, so its default 0.3f comes back through
    // its text form, even under the comma locale.
    EXPECT_EQ(s.ReadFloat(SETTINGS_CHAT, "day_night_cycle", 0.3f), 0.3f);
    std::setlocale(LC_NUMERIC, "C");
}

TEST_F(SettingsTest, LongValuesReadBackWholeAndBuffersNeverOverflow)
{
    Settings& s = Settings::Instance();
    // The value is 225 characters long, more than the 128 given to the small buffer.
    const std::string value = "\\opt\\k\\avatars/\\" + std::string(200, 'A') + "\\01_X.TNX";
    s.WriteString(SETTINGS_CHAT, "avatar", value.c_str());
    EXPECT_EQ(s.ReadString(SETTINGS_CHAT, "avatar"), value);

    char buffer[300];
    s.ReadStringBuffer(SETTINGS_CHAT, "avatar", buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), value);

    char small[129];
    std::memset(small, '#', sizeof small);
    // A size of 128 leaves room for 127 characters and the terminator. Byte 128 lies outside the
    // given size and must keep its '#'.
    s.ReadStringBuffer(SETTINGS_CHAT, "avatar", small, 128);
    EXPECT_EQ(std::string(small), value.substr(0, 127));
    EXPECT_EQ(small[128], '#');  // nothing written past the given size

    // A missing key fills the buffer with the default "nothing".
    s.ReadStringBuffer(SETTINGS_CHAT, "missing", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "nothing");
}

TEST_F(SettingsTest, WritesThatWouldInjectLinesAreRefused)
{
    InstallFixture();
    const std::string before = IniText();
    Settings& s = Settings::Instance();
    // A value holding newlines would add lines to the file and is refused.
    s.WriteString(SETTINGS_CHAT, "username", "mallory\n[Chat]\nusername=eve");
    // Keys with '=', with brackets or with a newline are refused, and so is a section number with
    // no name.
    s.WriteString(SETTINGS_BUDDY_AVATAR_FILES, "evil=x@host", "a.tnx");
    s.WriteString(SETTINGS_BUDDY_AVATAR_FILES, "[Chat]", "a.tnx");
    s.WriteString(SETTINGS_BUDDY_AVATAR_FILES, "x@host\nusername", "a.tnx");
    s.WriteInt(9, "camera_cuts", 1);
    // Every refused write leaves the file byte for byte as it was.
    EXPECT_EQ(IniText(), before);
    EXPECT_EQ(s.ReadString(SETTINGS_CHAT, "username"), "Ana");
    // Each refusal is logged, without the value.
    EXPECT_NE(m_log.find("Settings: could not write"), std::string::npos);
    // The refused value never reaches the log.
    EXPECT_EQ(m_log.find("mallory"), std::string::npos);
}

TEST_F(SettingsTest, WritesThatDoNotReachTheFileAreToldWithTheirReasonAndAHeldLockIsWaitedForOnce)
{
    Settings& s = Settings::Instance();
    // Written before the lock is taken, so this is the only change the file may hold at the end.
    s.WriteString(SETTINGS_CHAT, "username", "ana");
    std::vector<std::string> told;
    // Collects every notice line a failed write sends.
    Settings::SetNotSavedNotice([&told](const std::string& line) { told.push_back(line); });

    // Another program holds the settings file's lock (a lock of another
    // opening of the lock file is held elsewhere, in this process or not).
    const int holder = ::open((m_folder.Native() + "/korvanth.ini.lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    // A zeroed flock has length 0, which covers the whole file. An open-file-description lock
    // conflicts even with another opening of the file in the same process.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &lock), 0);
    // Shortens the time a write waits for the lock to 100 ms.
    paths::SetLockWaitForTests(std::chrono::milliseconds(100));
    // Clears the log so the counts below see only the failing writes.
    m_log.clear();
    // One user action: three settings, and a buddy's file under a JID that
    // the file cannot hold.
    s.WriteFloat(SETTINGS_CHAT, "day_night_cycle", 0.5f);
    s.WriteInt(SETTINGS_CHAT, "camera_cuts", 2);
    s.WriteBool(SETTINGS_CHAT, "mute_audio", true);
    s.WriteString(SETTINGS_BUDDY_AVATAR_FILES, "evil=x@host", "a.tnx");
    ::close(holder);
    // Restores the normal bound on the lock wait.
    paths::SetLockWaitForTests(paths::LockWaitBound);
    // A full disk.
    paths::SetTemporaryFileFailureForTests(ENOSPC);
    s.WriteInt(SETTINGS_CHAT, "camera_cuts", 1);
    paths::SetTemporaryFileFailureForTests(0);
    Settings::SetNotSavedNotice(nullptr);

    // None of the failed writes reached the file.
    EXPECT_EQ(IniText(), "[Chat]\nusername=ana\n");
    const auto count = [this](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = m_log.find(text); at != std::string::npos; at = m_log.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("(waited 100 ms); not saved\n"), 1u) << m_log;
    EXPECT_EQ(count("ms ago; not waited); not saved\n"), 2u) << m_log;
    // Five failed writes are logged: three held locks, one key the file cannot hold, one full
    // disk.
    EXPECT_EQ(count("Settings: could not write a key of section"), 5u) << m_log;

    // Each line names the file, says that the change is not kept, and what
    // to do where something can be done.
    const std::string ini = "\"" + m_folder.Native() + "/korvanth.ini\"";
    const std::string held = "Settings not saved: another program holds the lock of " + ini + " (";
    const std::string notKept = " The change applies until Korvanth ends but is not kept.";
    const std::string closeTheOther = " Close the other program that uses the file, then change it again.";
    // One notice for each failed write, in the order of the writes.
    ASSERT_EQ(told.size(), 5u);
    EXPECT_EQ(told[0], held + "it kept it through a wait of 100 ms)." + notKept + closeTheOther);
    // The writes that did not wait say that the wait happened just before.
    EXPECT_EQ(told[1], held + "it kept it through a wait of 100 ms just before)." + notKept + closeTheOther);
    EXPECT_EQ(told[2], held + "it kept it through a wait of 100 ms just before)." + notKept + closeTheOther);
    // Neither the key (it may come from the network) nor the value; writing
    // it again would not help.
    EXPECT_EQ(told[3], "Settings not saved: a name or value that the settings file " + ini + " cannot hold." + notKept);
    // The disk notice names the system's text for the error and tells what the user can do.
    EXPECT_EQ(told[4], "Settings not saved: could not write " + ini + " (" + std::strerror(ENOSPC) + ")." + notKept +
                           " Make sure that the file can be written (its folder is there, the disk has room, the "
                           "file is not read-only), then change it again.");
}

TEST_F(SettingsTest, PasswordGoesToTheCredentialStoreOnly)
{
    // LastingCredentialStore is a test store that keeps what it is given.
    win32::SetCredentialStore(std::make_unique<win32::test::LastingCredentialStore>());
    Settings& s = Settings::Instance();
    // A password that was never stored reads as "nothing".
    EXPECT_EQ(s.ReadRegistryString("zizuzad"), "nothing");

    const std::string password = "Pw" + std::string(296, 'x') + "End!";  // 300 characters
    // What the configuration dialog saves.
    s.WriteString(SETTINGS_CHAT, "username", "ana");
    // True means the store keeps the password beyond this run.
    EXPECT_TRUE(s.WriteRegistryString("zizuzad", password.c_str())) << "a lasting store keeps it";
    s.WriteInt(SETTINGS_CHAT, "camera_cuts", 3);
    s.WriteBool(SETTINGS_CHAT, "mute_audio", false);
    // DebugLog output reaches the same debug sink, so m_log must hold only this line.
    DebugLog::Instance() << "Configuration saved for " << s.ReadString(SETTINGS_CHAT, "username") << std::endl;

    EXPECT_EQ(s.ReadRegistryString("zizuzad"), password);
    // Neither the password nor its key name appears in the settings file, and the password does
    // not appear in the log.
    EXPECT_EQ(IniText().find("Pw"), std::string::npos);
    EXPECT_EQ(IniText().find("zizuzad"), std::string::npos);
    EXPECT_EQ(m_log.find("Pw"), std::string::npos);
    EXPECT_EQ(m_log, "Configuration saved for ana\n");
}

TEST_F(SettingsTest, WithoutASecretStoreThePasswordLastsForTheSessionAndIsNotLogged)
{
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_RUNTIME_DIR");
    // The two session variables were removed just before, so the system store has no desktop
    // session to reach.
    win32::SetCredentialStore(win32::MakeSystemCredentialStore());
    Settings& s = Settings::Instance();
    const std::string password = "Pw" + std::string(140, 'y') + "End!";
    // False means the password is kept only until the program ends.
    EXPECT_FALSE(s.WriteRegistryString("zizuzad", password.c_str())) << "kept only until the program ends";

    EXPECT_EQ(s.ReadRegistryString("zizuzad"), password);
    EXPECT_NE(m_log.find("session only"), std::string::npos) << m_log;
    EXPECT_EQ(m_log.find("Pw"), std::string::npos) << m_log;
    // Falling back to the session does not write the password to a settings file.
    EXPECT_FALSE(paths::FileExists(IniPath()));
}

} // namespace korvanth::client::test
