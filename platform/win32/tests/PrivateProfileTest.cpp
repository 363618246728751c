#include "platform/win32/PrivateProfile.h"
#include "platform/paths/Paths.h"
#include "platform/paths/tests/support/TempFolder.h"
#include "platform/paths/tests/support/WaitUntil.h"
#include "platform/win32/DebugOutput.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A process of its own running `work`, whose result is its exit status. One
// still running when the object goes is ended by its number.
class Process {
public:
    explicit Process(const std::function<int()>& work) : m_pid(::fork())
    {
        if (m_pid == 0)
            ::_exit(work());
    }
    ~Process()
    {
        if (m_status)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The exit status once the process has ended; -1 when it was killed or
    // did not end in time.
    int ExitStatus()
    {
        int status = 0;
        if (!m_status && platform::paths::test::WaitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; },
                                                          "process " + std::to_string(m_pid) + " to end"))
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_status.value_or(-1);
    }

private:
    pid_t m_pid;
    std::optional<int> m_status;
};

// As root, becomes the unprivileged user "nobody" (root may add files to any
// folder); true when the process may now do only what its permissions say.
bool BecomeUnprivileged()
{
    return ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
                                ::setresuid(65534, 65534, 65534) == 0);
}

std::vector<std::string> EntryNames(const std::string& internalFolder)
{
    std::vector<std::string> names;
    for (const paths::DirEntry& entry : paths::ListDirectory(internalFolder))
        if (entry.name != "." && entry.name != "..")
            names.push_back(entry.name);
    return names;
}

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

TEST_F(ProfileFile, ASettingsFileThatIsALinkIsWrittenAsItWasBeforeLocks)
{
    // A link to a file: the file it points to gets the key, the link stays.
    // A link that leads nowhere: replaced by the saved file, and nothing is
    // made where it points.
    const std::string native = m_folder.Native();
    ASSERT_EQ(::mkdir((native + "/kept").c_str(), 0777), 0);
    ASSERT_TRUE(paths::WriteFileAtomic(m_folder.Internal() + "\\kept\\real.ini", "[Chat]\nusername=ana\n"));
    ASSERT_EQ(::symlink((native + "/kept/real.ini").c_str(), (native + "/linked.ini").c_str()), 0);
    ASSERT_EQ(::symlink((native + "/kept/nowhere.ini").c_str(), (native + "/dangling.ini").c_str()), 0);

    ASSERT_TRUE(WritePrivateProfileString("Chat", "scene", std::string("a.tnx"), m_folder.Internal() + "\\linked.ini"));
    EXPECT_EQ(paths::ReadFile(m_folder.Internal() + "\\kept\\real.ini"), "[Chat]\nusername=ana\nscene=a.tnx\n");
    struct stat st;
    ASSERT_EQ(::lstat((native + "/linked.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    ASSERT_TRUE(
        WritePrivateProfileString("Chat", "scene", std::string("b.tnx"), m_folder.Internal() + "\\dangling.ini"));
    ASSERT_EQ(::lstat((native + "/dangling.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(paths::ReadFile(m_folder.Internal() + "\\dangling.ini"), "[Chat]\nscene=b.tnx\n");
    EXPECT_NE(::lstat((native + "/kept/nowhere.ini").c_str(), &st), 0);
}

TEST_F(ProfileFile, TwoProcessesWritingOneFileAtOnceKeepEveryKeyTheyWereToldWasWritten)
{
    // Each write reads the file, changes one key and replaces the file; two
    // clients sharing one settings file write at the same time, as the
    // unprivileged user "nobody" when the test runs as root. Where no lock
    // file can be had (the folder takes no new file; the name is another
    // account's file, a FIFO or a link) the file is written in place under
    // its own lock, which also keeps out the lock file's owner replacing it.
    // A settings file that is a link leading nowhere has no file to lock: a
    // write in place is then not saved, and nothing is made where it points.
    enum LockName { Free, OtherAccounts, Fifo, DanglingLink };
    // What the writes return: true each; false each; or false while the
    // settings file is a link leading nowhere (a write refused then is made
    // again once it is replaced).
    enum Told { EverySaved, NoneSaved, SavedOnceTheLinkIsReplaced };
    struct Case {
        const char* folder;
        mode_t mode; // of the folder while the writers write
        LockName lockName; // what "test.ini.lock" is before they start
        bool firstOwnsLockFile; // the first writer is its owner (root), not "nobody"
        bool settingsLinkLeadsNowhere; // "test.ini" is a link to a file that is not there
        int writers; // the first alone, or both
        Told told;
        std::vector<std::string> entries; // afterwards
    };
    // clang-format off
    const Case cases[] = {
        {"open",                                   0777, Free,          false, false, 2, EverySaved,
         {"test.ini", "test.ini.lock"}},
        {"closed",                                 0555, Free,          false, false, 2, EverySaved,
         {"test.ini"}},
        {"another-accounts-lock-file",             0777, OtherAccounts, false, false, 2, EverySaved,
         {"test.ini", "test.ini.lock"}},
        {"lock-file-owner-and-another-account",    0777, OtherAccounts, true,  false, 2, EverySaved,
         {"test.ini", "test.ini.lock"}},
        {"fifo",                                   0777, Fifo,          false, false, 2, EverySaved,
         {"test.ini", "test.ini.lock"}},
        {"dangling-link",                          0777, DanglingLink,  false, false, 2, EverySaved,
         {"test.ini", "test.ini.lock"}},
        // The lock file's owner replaces the link by the saved file; the
        // other account's writes are not saved until then.
        {"settings-link-leading-nowhere",          0777, OtherAccounts, true,  true,  2, SavedOnceTheLinkIsReplaced,
         {"test.ini", "test.ini.lock"}},
        {"settings-link-leading-nowhere-in-place", 0777, OtherAccounts, false, true,  1, NoneSaved,
         {"test.ini", "test.ini.lock"}},
        {"settings-link-leading-nowhere-closed",   0555, Free,          false, true,  1, NoneSaved,
         {"test.ini"}},
    };
    // clang-format on
    constexpr int keysEach = 200;
    const auto key = [](int writer, int k) {
        return std::string(writer == 0 ? "first" : "second") + std::to_string(k);
    };
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(m_folder.Native().c_str(), 0755), 0);
    // Where a dangling link of the lock file's or the settings file's name
    // points: a folder in which anyone could make the file.
    const std::string elsewhere = m_folder.Native() + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(elsewhere.c_str(), 0777), 0);
    std::string skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        if (c.firstOwnsLockFile && !root) {
            skipped += std::string(skipped.empty() ? "" : "; ") + c.folder + ": only root can write as two accounts";
            continue;
        }
        const std::string native = m_folder.Native() + "/" + c.folder;
        const std::string path = paths::ToInternal(native) + "\\test.ini";
        const std::string lockFile = native + "/test.ini.lock";
        const std::string pointedTo = elsewhere + "/" + c.folder + ".lock";
        const std::string settingsPointedTo = elsewhere + "/" + c.folder + ".ini";
        ASSERT_EQ(::mkdir(native.c_str(), 0755), 0);
        if (c.settingsLinkLeadsNowhere) {
            ASSERT_EQ(::symlink(settingsPointedTo.c_str(), (native + "/test.ini").c_str()), 0);
        } else {
            ASSERT_TRUE(paths::WriteFileAtomic(path, "[Chat]\nusername=ana\n"));
            ASSERT_EQ(::chmod((native + "/test.ini").c_str(), 0666), 0);
        }
        if (c.lockName == OtherAccounts) {
            // Root's own file, or (run as another user) one this user may
            // not open either.
            const int fd = ::open(lockFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(fd, 0);
            ::close(fd);
            if (!root) {
                ASSERT_EQ(::chmod(lockFile.c_str(), 0), 0);
            }
        } else if (c.lockName == Fifo) {
            // One the writers may open: the name, not a permission, keeps
            // them from it.
            ASSERT_EQ(::mkfifo(lockFile.c_str(), 0666), 0);
            ASSERT_EQ(::chmod(lockFile.c_str(), 0666), 0);
        } else if (c.lockName == DanglingLink) {
            ASSERT_EQ(::symlink(pointedTo.c_str(), lockFile.c_str()), 0);
        }
        ASSERT_EQ(::chmod(native.c_str(), c.mode), 0);

        // Both start once the test closes its end of the pipe. Each tells
        // through a pipe of its own, once it has ended, which of its writes
        // returned true ('1' or '0' for each key) and the reason of its last
        // failed write.
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        int reportPipes[2][2];
        std::vector<std::unique_ptr<Process>> writers;
        for (int writer = 0; writer < c.writers; ++writer) {
            ASSERT_EQ(::pipe(reportPipes[writer]), 0);
            writers.push_back(std::make_unique<Process>([&, writer] {
                ::close(start[1]);
                if (!(writer == 0 && c.firstOwnsLockFile) && !BecomeUnprivileged())
                    return 77;
                if ((c.mode & 0222) == 0 && ::open((native + "/probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666) >= 0)
                    return 78;
                char byte;
                while (::read(start[0], &byte, 1) < 0 && errno == EINTR) {}
                // However busy the machine, no write here gives up waiting.
                paths::SetLockWaitForTests(paths::test::WaitBound);
                // The two accounts make files both of them may write (the
                // settings file that replaces a link has no mode to keep).
                ::umask(0);
                const auto linkReplaced = [&] {
                    struct stat st;
                    return ::lstat((native + "/test.ini").c_str(), &st) == 0 && !S_ISLNK(st.st_mode);
                };
                std::string report;
                for (int k = 0; k < keysEach; ++k) {
                    const auto writeKey = [&] {
                        return WritePrivateProfileString("Chat", key(writer, k), "value of " + key(writer, k), path);
                    };
                    bool saved = writeKey();
                    if (!saved && c.told == SavedOnceTheLinkIsReplaced &&
                        paths::test::WaitUntil(linkReplaced, "the settings link to be replaced"))
                        saved = writeKey();
                    report += saved ? '1' : '0';
                }
                report += paths::LastSaveFailure();
                return ::write(reportPipes[writer][1], report.data(), report.size()) == ssize_t(report.size()) ? 0 : 2;
            }));
        }
        ::close(start[0]);
        ::close(start[1]);
        std::vector<int> statuses;
        for (const std::unique_ptr<Process>& writer : writers)
            statuses.push_back(writer->ExitStatus());
        ::chmod(native.c_str(), 0755);
        std::vector<std::string> reports;
        for (int writer = 0; writer < c.writers; ++writer) {
            ::close(reportPipes[writer][1]);
            std::string report;
            char buffer[4096];
            for (ssize_t n; (n = ::read(reportPipes[writer][0], buffer, sizeof buffer)) > 0;)
                report.append(buffer, static_cast<std::size_t>(n));
            ::close(reportPipes[writer][0]);
            reports.push_back(report);
        }
        if (statuses[0] == 77)
            GTEST_SKIP() << "root cannot become an unprivileged user here";
        for (int status : statuses)
            EXPECT_EQ(status, 0) << "2: it told nothing, 78: the folder took a new file, -1: it did not end";

        int saved = 0;
        int missing = 0;
        for (int writer = 0; writer < c.writers; ++writer) {
            const std::string& report = reports[writer];
            ASSERT_GE(report.size(), std::size_t(keysEach));
            for (int k = 0; k < keysEach; ++k) {
                if (report[k] != '1')
                    continue;
                ++saved;
                missing += GetPrivateProfileString("Chat", key(writer, k), "", path) != "value of " + key(writer, k);
            }
        }
        EXPECT_EQ(missing, 0) << "of " << saved << " keys the writes said they saved";
        if (c.told != NoneSaved) {
            EXPECT_EQ(saved, c.writers * keysEach);
        } else {
            EXPECT_EQ(saved, 0);
            const std::string noLock = "no lock of \"" + native + "/test.ini\" can be had to keep other programs out";
            EXPECT_EQ(reports[0].substr(keysEach), noLock + " (it is a link that leads nowhere)");
        }
        if (!c.settingsLinkLeadsNowhere) {
            EXPECT_EQ(GetPrivateProfileString("Chat", "username", "", path), "ana");
        }
        EXPECT_EQ(EntryNames(paths::ToInternal(native)), c.entries);
        // What stood in the lock file's place is still there, as it was.
        struct stat st;
        if (c.lockName == Fifo) {
            EXPECT_TRUE(::lstat(lockFile.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
        }
        if (c.lockName == DanglingLink) {
            EXPECT_TRUE(::lstat(lockFile.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
            EXPECT_NE(::lstat(pointedTo.c_str(), &st), 0)
                << "the file a link of the lock file's name points to was made";
        }
        if (c.settingsLinkLeadsNowhere) {
            EXPECT_NE(::lstat(settingsPointedTo.c_str(), &st), 0)
                << "the file a link of the settings file's name points to was made";
            // Replaced by the saved file where a save was made, else as it was.
            EXPECT_TRUE(::lstat((native + "/test.ini").c_str(), &st) == 0 &&
                        (saved > 0 ? S_ISREG(st.st_mode) : S_ISLNK(st.st_mode)));
        }
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

namespace {

// Another process holding the lock of the file `nativePath` (made when
// missing) until the object goes.
std::unique_ptr<Process> HoldLockOf(const std::string& nativePath)
{
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    auto holder = std::make_unique<Process>([&] {
        const int fd = ::open(nativePath.c_str(), O_WRONLY | O_CREAT, 0666);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const bool locked = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
        [[maybe_unused]] const ssize_t n = ::write(ready[1], locked ? "l" : "n", 1);
        ::pause();
        return 0;
    });
    ::close(ready[1]);
    char said = 0;
    EXPECT_TRUE(platform::paths::test::WaitUntil(
        [&] {
            pollfd end{ready[0], POLLIN, 0};
            return ::poll(&end, 1, 0) > 0 && ::read(ready[0], &said, 1) == 1;
        },
        "the other process to lock " + nativePath));
    ::close(ready[0]);
    EXPECT_EQ(said, 'l');
    return holder;
}

// A thread of this process holds the file `nativePath` open.
bool HoldsOpen(const std::string& nativePath)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
        if (std::filesystem::read_symlink(entry.path(), error) == nativePath)
            return true;
    return false;
}

} // namespace

TEST_F(ProfileFile, AWriteGivesUpOnALockFileAnotherProcessHoldsAndChangesNothing)
{
    // The writes of one user action (a dialog's settings, one key each): the
    // first waits the whole bound, and those that follow within it do not
    // wait again. A removal of a key that is not there needs no lock at all.
    CopyFixture("profile.ini");
    const std::string before = Contents();
    const std::string lockFile = m_folder.Native() + "/test.ini.lock";
    const std::unique_ptr<Process> holder = HoldLockOf(lockFile);

    std::string debug;
    const platform::win32::DebugSink previous =
        platform::win32::SetDebugSink([&debug](const std::string& text) { debug += text; });
    paths::SetLockWaitForTests(std::chrono::milliseconds(100));
    paths::ClearSaveFailure();
    const bool username = WritePrivateProfileString("Chat", "username", std::string("bo"), m_path);
    const std::string reason = paths::LastSaveFailure();
    const bool timeout = WritePrivateProfileString("Chat", "timeout", std::string("2.500000"), m_path);
    const bool added = WritePrivateProfileString("Sound", "Extra", std::string("1"), m_path);
    const bool removed = WritePrivateProfileString("Chat", "never there", std::nullopt, m_path);
    paths::SetLockWaitForTests(paths::LockWaitBound);
    platform::win32::SetDebugSink(previous);

    EXPECT_FALSE(username);
    EXPECT_FALSE(timeout);
    EXPECT_FALSE(added);
    EXPECT_TRUE(removed);
    EXPECT_EQ(Contents(), before);
    const std::string held = "UpdateFileAtomic: another writer holds the lock file \"" + lockFile + "\" (";
    // Each line says whether the write waited.
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = debug.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(debug.substr(start, end - start));
    ASSERT_EQ(lines.size(), 3u) << debug;
    EXPECT_EQ(lines[0], held + "waited 100 ms); not saved");
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].rfind(held, 0) == 0 &&
                    std::regex_match(lines[i].substr(held.size()),
                                     std::regex(R"(gave up on it \d+ ms ago; not waited\); not saved)")))
            << lines[i];
    EXPECT_EQ(reason, "another program holds the lock of \"" + m_folder.Native() + "/test.ini\" (it kept it through a wait of 100 ms)");
}

TEST_F(ProfileFile, AWriteWaitsOneBoundInAllForTheLockFileAndTheLockOfTheFile)
{
    // Another program holds the lock file until the write waits for it, and
    // another one the lock of the file itself all along: the write's waits
    // share one bound, the second has what the first left of it.
    CopyFixture("profile.ini");
    const std::string before = Contents();
    const std::string native = m_folder.Native() + "/test.ini";
    const std::string lockFile = native + ".lock";
    std::unique_ptr<Process> lockFileHolder = HoldLockOf(lockFile);
    const std::unique_ptr<Process> fileHolder = HoldLockOf(native);

    std::string debug;
    const platform::win32::DebugSink previous =
        platform::win32::SetDebugSink([&debug](const std::string& text) { debug += text; });
    paths::SetLockWaitForTests(std::chrono::milliseconds(2000));
    bool saved = true;
    std::string reason;
    std::thread writer([&] {
        saved = WritePrivateProfileString("Chat", "username", std::string("bo"), m_path);
        reason = paths::LastSaveFailure();
    });
    EXPECT_TRUE(paths::test::WaitUntil([&] { return HoldsOpen(lockFile); }, "the write to wait for the lock file"));
    lockFileHolder.reset();
    writer.join();
    paths::SetLockWaitForTests(paths::LockWaitBound);
    platform::win32::SetDebugSink(previous);

    EXPECT_FALSE(saved);
    EXPECT_EQ(Contents(), before);
    const std::string held = "UpdateFileAtomic: another writer holds the lock of \"" + native + "\" (waited ";
    const std::string rest = debug.rfind(held, 0) == 0 ? debug.substr(held.size()) : std::string();
    std::smatch waited;
    ASSERT_TRUE(std::regex_match(rest, waited, std::regex(R"((\d+) ms\); not saved\n)"))) << debug;
    EXPECT_LT(std::stoi(waited[1]), 2000) << debug;
    EXPECT_EQ(reason, "another program holds the lock of \"" + native + "\" (it kept it through a wait of 2 s)");
}

TEST_F(ProfileFile, RemovingAKeyThatIsNotThereAsksNothingOfTheFile)
{
    // No lock file, no temporary file, no file: nothing is made, and nothing
    // can fail.
    struct Case {
        const char* what;
        std::string path;
        const char* contents; // of the file beforehand; none: no file
    };
    const std::string folder = m_folder.Internal();
    const Case cases[] = {
        {"no file", folder + "\\absent.ini", nullptr},
        {"a folder that is not there", folder + "\\no folder\\test.ini", nullptr},
        {"a file without the key", m_path, "[Chat]\nusername=ana\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.contents) {
            ASSERT_TRUE(paths::WriteFileAtomic(c.path, c.contents));
        }
        const std::vector<std::string> entries = EntryNames(folder);
        std::string debug;
        const platform::win32::DebugSink previous =
            platform::win32::SetDebugSink([&debug](const std::string& text) { debug += text; });
        EXPECT_TRUE(WritePrivateProfileString("Chat", "never there", std::nullopt, c.path));
        EXPECT_TRUE(WritePrivateProfileString("Sound", "never there", std::nullopt, c.path));
        platform::win32::SetDebugSink(previous);
        EXPECT_EQ(debug, "");
        EXPECT_EQ(EntryNames(folder), entries);
        EXPECT_EQ(paths::ReadFile(c.path), c.contents ? std::optional<std::string>(c.contents) : std::nullopt);
    }
}
