#include "platform/paths/Paths.h"
#include "platform/paths/tests/support/TempFolder.h"
#include "platform/paths/tests/support/WaitUntil.h"
#include "platform/win32/DebugOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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

    // The file is replaced by a new one: another hard link keeps the old
    // contents, and the new file is the saving user's.
    ASSERT_EQ(::link((m_native + "/settings.ini").c_str(), (m_native + "/backup.ini").c_str()), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((m_native + "/settings.ini").c_str(), 65534, 65534), 0);
    }
    ASSERT_TRUE(paths::WriteFileAtomic(file, "third\n"));
    EXPECT_EQ(paths::ReadFile(file), "third\n");
    EXPECT_EQ(paths::ReadFile(m_internal + "\\backup.ini"), "second\n");
    ASSERT_EQ(::stat((m_native + "/settings.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_gid, ::getegid());
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

namespace {

// Runs `work` in a child process that may not do what only root may, with
// `folder` in `mode` meanwhile, and returns "ready\n" followed by what it
// reported, or why it could not run. As root the child becomes the
// unprivileged user "nobody" (root may create files in any folder and write
// any file). For a folder without write permission the child first checks
// that it really cannot create a file there.
std::string InUnprivilegedChild(const std::string& folder, mode_t mode, const std::function<std::string()>& work)
{
    EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
    int pipeEnds[2];
    EXPECT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string report = "ready\n";
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                                 ::setresuid(65534, 65534, 65534) != 0))
            report = "root cannot become an unprivileged user here\n";
        const std::string probe = folder + "/probe";
        if (report == "ready\n" && (mode & 0222) == 0 && ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666) >= 0)
            report = "the folder still takes new files\n";
        if (report == "ready\n")
            report += work();
        [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            report.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(folder.c_str(), 0755);
    return report;
}

std::vector<std::string> EntryNames(const std::string& internalFolder)
{
    std::vector<std::string> names;
    for (const paths::DirEntry& entry : paths::ListDirectory(internalFolder))
        if (entry.name != "." && entry.name != "..")
            names.push_back(entry.name + (entry.isDirectory ? "/" : ""));
    return names;
}

} // namespace

TEST_F(PathsTest, AFolderThatTakesNoNewFileIsSavedIntoInPlace)
{
    // The saver (this user, or "nobody" when the test runs as root) may
    // write the first file but not the second; the folder takes no file. A
    // link that leads nowhere is not written through: nothing is made where
    // it points, though anyone could make a file there.
    MakeFolder("locked");
    MakeFolder("elsewhere");
    MakeFile("locked/writable.ini", "old contents, longer than the new\n");
    MakeFile("locked/untouched.ini", "kept\n");
    MakeFile("locked/readonly.ini", "read-only\n");
    ASSERT_EQ(::symlink((m_native + "/elsewhere/nowhere.ini").c_str(), (m_native + "/locked/nowhere.ini").c_str()), 0);
    ASSERT_EQ(::chmod(m_native.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((m_native + "/elsewhere").c_str(), 0777), 0);
    ASSERT_EQ(::chmod((m_native + "/locked/writable.ini").c_str(), 0666), 0);
    ASSERT_EQ(::chmod((m_native + "/locked/untouched.ini").c_str(), 0666), 0);
    ASSERT_EQ(::chmod((m_native + "/locked/readonly.ini").c_str(), 0444), 0);
    const std::string locked = m_internal + "\\locked";

    const std::string report = InUnprivilegedChild(m_native + "/locked", 0555, [&] {
        std::string debug;
        platform::win32::SetDebugSink([&debug](const std::string& text) { debug += text; });
        std::string results;
        results += paths::WriteFileAtomic(locked + "\\writable.ini", "new\n") ? "saved " : "refused ";
        results += paths::WriteFileAtomic(locked + "\\readonly.ini", "new\n") ? "saved " : "refused ";
        results += paths::WriteFileAtomic(locked + "\\absent.ini", "new\n") ? "saved " : "refused ";
        results += paths::WriteFileAtomic(locked + "\\nowhere.ini", "new\n") ? "saved " : "refused ";
        {
            // A writer given up before its first byte leaves the file as it was.
            paths::AtomicFile abandoned(locked + "\\untouched.ini");
            results += abandoned.IsGood() ? "open\n" : "not open\n";
        }
        return results + debug;
    });
    if (report.rfind("root cannot", 0) == 0)
        GTEST_SKIP() << report;
    ASSERT_EQ(report.rfind("ready\n", 0), 0u) << report;
    const auto inPlace = [&](const std::string& name) {
        return "AtomicFile: no temporary file beside \"" + m_native + "/locked/" + name +
               "\" (Permission denied); writing in place\n";
    };
    const std::string readOnly =
        "AtomicFile: \"" + m_native + "/locked/readonly.ini\" may not be written (Permission denied); not saved\n";
    const std::string leadsNowhere = "AtomicFile: no temporary file beside \"" + m_native +
                                     "/locked/nowhere.ini\" (Permission denied), and the name is a link that leads "
                                     "nowhere; not saved\n";
    EXPECT_EQ(report, "ready\nsaved refused refused refused open\n" + inPlace("writable.ini") + readOnly +
                          leadsNowhere + inPlace("untouched.ini"));
    EXPECT_EQ(paths::ReadFile(locked + "\\writable.ini"), "new\n");
    EXPECT_EQ(paths::ReadFile(locked + "\\readonly.ini"), "read-only\n");
    EXPECT_EQ(paths::ReadFile(locked + "\\untouched.ini"), "kept\n");
    EXPECT_EQ(EntryNames(locked),
              (std::vector<std::string>{"nowhere.ini", "readonly.ini", "untouched.ini", "writable.ini"}));
    EXPECT_EQ(EntryNames(m_internal + "\\elsewhere"), std::vector<std::string>{});
}

TEST_F(PathsTest, AFileTheSaverMayNotWriteStaysAsItIsInAFolderThatTakesNewFiles)
{
    // A read-only file is the user's way of keeping it: replacing it through
    // a temporary file would undo that.
    MakeFolder("open");
    MakeFile("open/readonly.tnx", "kept\n");
    ASSERT_EQ(::chmod(m_native.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((m_native + "/open/readonly.tnx").c_str(), 0444), 0);
    const std::string open = m_internal + "\\open";

    const std::string report = InUnprivilegedChild(m_native + "/open", 0777, [&] {
        std::string debug;
        platform::win32::SetDebugSink([&debug](const std::string& text) { debug += text; });
        std::string results = paths::WriteFileAtomic(open + "\\readonly.tnx", "new\n") ? "saved " : "refused ";
        paths::AtomicFile file(open + "\\readonly.tnx");
        results += file.IsGood() ? "open\n" : "not open\n";
        return results + debug;
    });
    if (report.rfind("root cannot", 0) == 0)
        GTEST_SKIP() << report;
    const std::string refused =
        "AtomicFile: \"" + m_native + "/open/readonly.tnx\" may not be written (Permission denied); not saved\n";
    EXPECT_EQ(report, "ready\nrefused not open\n" + refused + refused);
    EXPECT_EQ(paths::ReadFile(open + "\\readonly.tnx"), "kept\n");
    EXPECT_EQ(EntryNames(open), (std::vector<std::string>{"readonly.tnx"}));
}

TEST_F(PathsTest, ALaterSaveRemovesWhatASaveKilledOnTheWayLeftAndNothingElse)
{
    MakeFile("scene.tnx", "old");
    const std::string scene = m_internal + "\\scene.tnx";

    // A save killed after its first bytes leaves its temporary file.
    const pid_t killed = ::fork();
    if (killed == 0) {
        paths::AtomicFile file(scene);
        file.Write("half a sce", 10);
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string dead = std::to_string(killed);
    const std::string own = std::to_string(::getpid());
    std::vector<std::string> before = EntryNames(m_internal);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(before[1].rfind("scene.tnx.tmp" + dead + "_", 0), 0u) << before[1];

    // An earlier process of this one's number left one as well. Everything
    // else stays: names of another pattern or file, of a running process
    // (1 always runs), folders and links.
    MakeFile("scene.tnx.tmp" + own + "_999999", "older");
    const std::vector<std::string> kept = {"other.tnx.tmp" + dead + "_0",
                                           "scene.tnx.tmp1_0",
                                           "scene.tnx.tmp" + dead + "_0.bak",
                                           "scene.tnx.tmp" + dead + "_",
                                           "scene.tnx.tmp" + dead,
                                           "scene.tnx.tmp_0",
                                           "scene.tnx.tmp0" + dead + "_0",
                                           "scene.tnx.tmp" + dead + "_01",
                                           "scene.tnx.TMP" + dead + "_0",
                                           "xscene.tnx.tmp" + dead + "_0",
                                           "scene.tnx.tmp" + dead + "_0x",
                                           "scene.tnx.tmp" + dead + "_1_2"};
    for (const std::string& name : kept)
        MakeFile(name, "not a leftover");
    MakeFolder("scene.tnx.tmp" + dead + "_7");
    ASSERT_EQ(::symlink((m_native + "/other.tnx.tmp" + dead + "_0").c_str(),
                        (m_native + "/scene.tnx.tmp" + dead + "_8").c_str()),
              0);

    // The next save of the file removes the leftovers (and says so); a
    // second one, while the first is in progress, keeps the first one's file.
    std::string debug;
    const platform::win32::DebugSink previous =
        platform::win32::SetDebugSink([&debug](const std::string& text) { debug += text; });
    paths::AtomicFile inProgress(scene);
    ASSERT_TRUE(inProgress.Write("third", 5));
    EXPECT_TRUE(paths::WriteFileAtomic(scene, "second"));
    platform::win32::SetDebugSink(previous);
    EXPECT_EQ(paths::ReadFile(scene), "second");
    EXPECT_NE(debug.find("AtomicFile: removed \"" + m_native + "/" + before[1] + "\", left by an earlier save\n"),
              std::string::npos)
        << debug;
    EXPECT_NE(debug.find("/scene.tnx.tmp" + own + "_999999\", left by an earlier save\n"), std::string::npos) << debug;
    EXPECT_EQ(std::count(debug.begin(), debug.end(), '\n'), 2) << debug;

    std::vector<std::string> expected = kept;
    expected.push_back("scene.tnx");
    expected.push_back("scene.tnx.tmp" + dead + "_7/");
    expected.push_back("scene.tnx.tmp" + dead + "_8");
    std::vector<std::string> after = EntryNames(m_internal);
    const auto ownTemporary = std::find_if(after.begin(), after.end(), [&](const std::string& name) {
        return name.rfind("scene.tnx.tmp" + own + "_", 0) == 0;
    });
    ASSERT_NE(ownTemporary, after.end()) << "the save in progress keeps its temporary file";
    after.erase(ownTemporary);
    std::sort(expected.begin(), expected.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, expected);

    EXPECT_TRUE(inProgress.Commit());
    EXPECT_EQ(paths::ReadFile(scene), "third");
}

namespace {

// A child process running `work` with two pipes to the test: what it writes
// with Say the test reads with Hear (a line at a time), and a byte the test
// sends with Go ends the child's Await. It is ended with the object.
class ChildProcess {
public:
    explicit ChildProcess(const std::function<void(ChildProcess&)>& work)
    {
        EXPECT_EQ(::pipe(m_toChild), 0);
        EXPECT_EQ(::pipe(m_fromChild), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(m_toChild[1]);
            ::close(m_fromChild[0]);
            work(*this);
            ::_exit(0);
        }
        ::close(m_toChild[0]);
        ::close(m_fromChild[1]);
    }
    // By now the child has said its last line (or the test failed early and
    // the child may wait for another that waits for this one): it ends here.
    ~ChildProcess()
    {
        ::close(m_toChild[1]);
        ::close(m_fromChild[0]);
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // In the child.
    void Say(const std::string& line)
    {
        [[maybe_unused]] const ssize_t n = ::write(m_fromChild[1], line.data(), line.size());
    }
    void Await()
    {
        char byte;
        while (::read(m_toChild[0], &byte, 1) < 0 && errno == EINTR) {}
    }

    // In the test: the next line (without its '\n'), "" when the child ended.
    std::string Hear()
    {
        std::string line;
        char c;
        for (ssize_t n; (n = ::read(m_fromChild[0], &c, 1)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || c == '\n')
                break;
            line += c;
        }
        return line;
    }
    // A line the child said already, without waiting; nothing yet.
    std::optional<std::string> HeardAlready()
    {
        pollfd ready{m_fromChild[0], POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0)
            return std::nullopt;
        return Hear();
    }
    void Go() { [[maybe_unused]] const ssize_t n = ::write(m_toChild[1], "g", 1); }
    pid_t Pid() const { return m_pid; }

private:
    int m_toChild[2] = {-1, -1};
    int m_fromChild[2] = {-1, -1};
    pid_t m_pid = -1;
};

// The number of a process that ran and is gone.
pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Whether process `pid` has the file `nativePath` open.
bool HoldsOpen(pid_t pid, const std::string& nativePath)
{
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end; it != end;
         it.increment(error))
        if (std::filesystem::read_symlink(it->path(), error) == nativePath)
            return true;
    return false;
}

// 8 KiB holding every byte value, as a settings or scene file might.
std::string OldContents()
{
    std::string contents(8192, '\0');
    for (std::size_t i = 0; i < contents.size(); ++i)
        contents[i] = static_cast<char>(i * 7 % 256);
    return contents;
}

} // namespace

TEST_F(PathsTest, ASaveWritesInPlaceOnlyWhereTheFolderRefusesANewFileElseTheOldFileStays)
{
    struct Case {
        int error;
        bool inPlace;
    };
    const Case cases[] = {
        {EACCES, true},  {EPERM, true},   {ENAMETOOLONG, true}, {ENOSPC, false},
        {EDQUOT, false}, {EROFS, false},  {EIO, false},         {EMFILE, false},
        {ENFILE, false}, {ENOMEM, false}, {ENOENT, false},      {EEXIST, false}, // every name taken
    };
    const std::string old = OldContents();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        MakeFile("case.ini", old);
        std::string debug;
        const platform::win32::DebugSink previous =
            platform::win32::SetDebugSink([&debug](const std::string& text) { debug += text; });
        paths::SetTemporaryFileFailureForTests(c.error);
        const bool saved = paths::WriteFileAtomic(m_internal + "\\case.ini", "new\n");
        paths::SetTemporaryFileFailureForTests(0);
        platform::win32::SetDebugSink(previous);

        EXPECT_EQ(saved, c.inPlace);
        EXPECT_EQ(paths::ReadFile(m_internal + "\\case.ini"), c.inPlace ? "new\n" : old);
        EXPECT_EQ(debug, "AtomicFile: no temporary file beside \"" + m_native + "/case.ini\" (" +
                             std::strerror(c.error) + "); " + (c.inPlace ? "writing in place\n" : "not saved\n"));
        EXPECT_EQ(EntryNames(m_internal), std::vector<std::string>{"case.ini"});
    }
}

TEST_F(PathsTest, OnAFullFileSystemASaveFailsAndTheOldFileStays)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can mount a small file system in a private mount namespace here";
    MakeFolder("full");
    const std::string full = m_native + "/full";
    const std::string old = OldContents();
    // Mounted in the child's own mount namespace: it goes with the child.
    ChildProcess child([&](ChildProcess& self) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("korvanth-full", full.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,nr_inodes=8") != 0) {
            self.Say(std::string("skip: no private small file system (") + std::strerror(errno) + ")\n");
            return;
        }
        std::ofstream(full + "/scene.tnx", std::ios::binary) << old;
        // No inode left, and no block.
        const int filler = ::open((full + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        for (int i = 0; ::open((full + "/empty" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0644) >= 0; ++i) {}
        const int inodes = errno;
        const std::string block(4096, 'f');
        while (::write(filler, block.data(), block.size()) > 0) {}
        const int blocks = errno;
        if (inodes != ENOSPC || blocks != ENOSPC) {
            self.Say("skip: the small file system did not fill up\n");
            return;
        }
        std::string debug;
        platform::win32::SetDebugSink([&debug](const std::string& text) { debug += text; });
        const bool saved = paths::WriteFileAtomic(paths::ToInternal(full) + "\\scene.tnx", std::string(16384, 'n'));
        const bool kept = paths::ReadFile(paths::ToInternal(full) + "\\scene.tnx") == old;
        self.Say(std::string(saved ? "saved" : "not saved") + (kept ? ", old file kept\n" : ", old file lost\n") +
                 debug);
    });
    const std::string result = child.Hear();
    if (result.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << result;
    EXPECT_EQ(result, "not saved, old file kept");
    EXPECT_EQ(child.Hear(),
              "AtomicFile: no temporary file beside \"" + full + "/scene.tnx\" (No space left on device); not saved");
}

TEST_F(PathsTest, ASaveOfAProcessUnknownHereKeepsItsTemporaryFileThroughAnotherSave)
{
    // A save from another pid namespace or another machine: its temporary
    // file carries a number that names no process here. A real save in a
    // child process stands for it, its file renamed to such a number while
    // it writes.
    MakeFile("scene.tnx", "old");
    const std::string scene = m_internal + "\\scene.tnx";
    const std::string foreign = "scene.tnx.tmp" + std::to_string(EndedProcess()) + "_0";
    const std::string leftover = "scene.tnx.tmp" + std::to_string(EndedProcess()) + "_3";

    ChildProcess saver([&](ChildProcess& self) {
        paths::AtomicFile file(scene);
        file.Write("the other save", 14);
        const std::string own = "scene.tnx.tmp" + std::to_string(::getpid()) + "_";
        std::string temporary;
        for (const std::string& name : EntryNames(m_internal))
            if (name.rfind(own, 0) == 0)
                temporary = name;
        if (temporary.empty() ||
            ::rename((m_native + "/" + temporary).c_str(), (m_native + "/" + foreign).c_str()) != 0) {
            self.Say("no temporary file\n");
            return;
        }
        self.Say("writing\n");
        self.Await();
        const bool back = ::rename((m_native + "/" + foreign).c_str(), (m_native + "/" + temporary).c_str()) == 0;
        self.Say(back && file.Commit() ? "committed\n" : "lost its temporary file\n");
    });
    ASSERT_EQ(saver.Hear(), "writing");
    MakeFile(leftover, "left by a killed save");

    std::string debug;
    const platform::win32::DebugSink previous =
        platform::win32::SetDebugSink([&debug](const std::string& text) { debug += text; });
    EXPECT_TRUE(paths::WriteFileAtomic(scene, "this save"));
    platform::win32::SetDebugSink(previous);
    EXPECT_EQ(paths::ReadFile(scene), "this save");
    EXPECT_EQ(debug, "AtomicFile: removed \"" + m_native + "/" + leftover + "\", left by an earlier save\n");
    std::vector<std::string> expected = {foreign, "scene.tnx"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(EntryNames(m_internal), expected);

    saver.Go();
    EXPECT_EQ(saver.Hear(), "committed");
    EXPECT_EQ(paths::ReadFile(scene), "the other save");
    EXPECT_EQ(EntryNames(m_internal), std::vector<std::string>{"scene.tnx"});
}

TEST_F(PathsTest, TwoSavesInPlaceOfOneFileNeverMixTheirBytes)
{
    // A name with no room for the temporary suffix: both saves write in place.
    const std::string name(250, 'n');
    MakeFile(name, "old");
    const std::string path = m_internal + "\\" + name;

    // The first save writes half its bytes and waits.
    const std::string half(32768, 'A');
    ChildProcess first([&](ChildProcess& self) {
        paths::AtomicFile file(path);
        const bool wrote = file.Write(half.data(), half.size());
        self.Say(wrote ? "half written\n" : "not written\n");
        self.Await();
        self.Say(file.Write(half.data(), half.size()) && file.Commit() ? "saved\n" : "failed\n");
    });
    ASSERT_EQ(first.Hear(), "half written");

    // The second one waits for the first one's lock (it holds the file open,
    // and takes the lock before it truncates anything) rather than writing
    // into the file meanwhile; here it waits however long the first one takes.
    const std::string second(40000, 'B');
    ChildProcess other([&](ChildProcess& self) {
        paths::SetLockWaitForTests(platform::paths::test::WaitBound);
        self.Say(paths::WriteFileAtomic(path, second) ? "saved\n" : "failed\n");
    });
    std::optional<std::string> early;
    EXPECT_TRUE(platform::paths::test::WaitUntil(
        [&] {
            early = other.HeardAlready();
            return HoldsOpen(other.Pid(), m_native + "/" + name) || early.has_value();
        },
        "the second save to open the file, or to end"));
    EXPECT_FALSE(early.has_value()) << "the second save ended while the first one wrote: " << *early;

    first.Go();
    EXPECT_EQ(first.Hear(), "saved");
    EXPECT_EQ(early ? *early : other.Hear(), "saved");
    const std::string after = paths::ReadFile(path).value_or("");
    EXPECT_TRUE(after == second) << after.size() << " bytes, " << std::count(after.begin(), after.end(), 'A')
                                 << " of them the first save's";
    EXPECT_EQ(EntryNames(m_internal), std::vector<std::string>{name});
}

TEST_F(PathsTest, ASaveInPlaceGivesUpOnALockAnotherProcessHoldsAndLeavesTheFileAsItWas)
{
    // Another program (or a stale lock on a shared folder) holds the lock of
    // a file that is saved in place.
    const std::string old = OldContents();
    MakeFile("held.ini", old);
    const std::string path = m_internal + "\\held.ini";
    ChildProcess holder([&](ChildProcess& self) {
        const int fd = ::open((m_native + "/held.ini").c_str(), O_WRONLY);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        self.Say(fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? "locked\n" : "not locked\n");
        self.Await();
    });
    ASSERT_EQ(holder.Hear(), "locked");

    ChildProcess saver([&](ChildProcess& self) {
        std::string debug;
        platform::win32::SetDebugSink([&debug](const std::string& text) { debug += text; });
        paths::SetTemporaryFileFailureForTests(EACCES);
        paths::SetLockWaitForTests(std::chrono::milliseconds(100));
        std::string results = paths::WriteFileAtomic(path, "new\n") ? "saved " : "refused ";
        {
            paths::AtomicFile file(path);
            results += file.IsGood() ? "open\n" : "not open\n";
        }
        self.Say(results + debug);
    });
    std::optional<std::string> result;
    EXPECT_TRUE(platform::paths::test::WaitUntil(
        [&] {
            result = saver.HeardAlready();
            return result.has_value();
        },
        "the save to give up waiting for the lock"));
    EXPECT_EQ(result, "refused not open");
    // The second save, right after the first gave up, does not wait again.
    const std::string heldLock = "AtomicFile: no temporary file beside \"" + m_native +
                                 "/held.ini\" (Permission denied), and another writer holds its lock (";
    if (result) {
        EXPECT_EQ(saver.Hear(), heldLock + "waited 100 ms); not saved");
        const std::string second = saver.Hear();
        EXPECT_TRUE(second.rfind(heldLock, 0) == 0 &&
                    std::regex_match(second.substr(heldLock.size()),
                                     std::regex(R"(gave up on it \d+ ms ago; not waited\); not saved)")))
            << second;
    }
    EXPECT_EQ(paths::ReadFile(path), old);
    EXPECT_EQ(EntryNames(m_internal), std::vector<std::string>{"held.ini"});
}

TEST_F(PathsTest, FileHelpersGoThroughTheConversion)
{
    ASSERT_TRUE(paths::CreateDirectory(m_internal + "\\Logs"));
    EXPECT_TRUE(paths::CreateDirectory(m_internal + "\\LOGS")); // already there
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

namespace {

// "opened <what it read>" or the problem's kind and error.
std::string OpenedForReading(const std::string& path)
{
    paths::FileReadProblem problem;
    const int fd = paths::OpenRegularFileForReading(path, problem);
    if (fd < 0) {
        static const char* const kinds[] = {"missing", "dangling link", "folder",     "named pipe",
                                            "socket",  "device",        "cannot open"};
        return std::string(kinds[static_cast<int>(problem.kind)]) +
               (problem.error != 0 ? std::string(" (") + std::strerror(problem.error) + ")" : "");
    }
    std::string result = "opened ";
    if ((::fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0)
        result += "[not close-on-exec] ";
    if ((::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0)
        result += "[non-blocking] ";
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    result.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    ::close(fd);
    return result;
}

} // namespace

// A file sent is opened only where it is a regular file that may be read,
// never waiting for anything: what else stands at the path is told by its
// kind, and the path goes through the conversion as every other.
TEST_F(PathsTest, OnlyARegularFileThisUserMayReadIsOpenedForReadingAndNothingWaits)
{
    MakeFolder("Docs");
    MakeFile("Docs/Report.pdf", "report");
    const auto link = [&](const std::string& target, const std::string& name) {
        ASSERT_EQ(::symlink(target.c_str(), (m_native + "/" + name).c_str()), 0);
    };
    link(m_native + "/Docs/Report.pdf", "report-link");
    link(m_native + "/Docs", "docs-link");
    link(m_native + "/Docs/gone.pdf", "dangling");
    link(m_native + "/loop-b", "loop-a");
    link(m_native + "/loop-a", "loop-b");
    ASSERT_EQ(::mkfifo((m_native + "/pipe").c_str(), 0644), 0); // no writer: an open for reading would wait
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = m_native + "/socket";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const struct {
        std::string path;
        std::string result;
    } cases[] = {
        {m_internal + "\\Docs\\Report.pdf", "opened report"},
        {m_internal + "\\DOCS\\report.PDF", "opened report"},
        {m_native + "/report-link", "opened report"},
        {m_internal + "\\Docs\\reprot.pdf", "missing (No such file or directory)"},
        {m_internal + "\\Docs\\Report.pdf\\inside", "missing (Not a directory)"},
        {"", "missing (No such file or directory)"},
        {m_internal + "\\dangling", "dangling link (No such file or directory)"},
        {m_internal + "\\Docs", "folder"},
        {m_internal + "\\docs-link", "folder"},
        {m_internal + "\\pipe", "named pipe"},
        {m_internal + "\\socket", "socket"},
        {"/dev/null", "device"},
        {m_internal + "\\loop-a", "cannot open (Too many levels of symbolic links)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenedForReading(c.path), c.result) << c.path;
    ::close(listener);
    EXPECT_FALSE(paths::WhyNotReadableFile(m_internal + "\\Docs\\Report.pdf").has_value());
    const auto pipe = paths::WhyNotReadableFile(m_internal + "\\pipe");
    ASSERT_TRUE(pipe);
    EXPECT_EQ(pipe->kind, paths::FileReadProblem::Kind::NamedPipe);

    // What this user may not read: a file without read permission, and a
    // file in a folder that may not be searched (as root, as "nobody").
    MakeFolder("private");
    MakeFolder("private/closed");
    MakeFile("private/secret.pdf", "secret");
    MakeFile("private/closed/inside.pdf", "inside");
    ASSERT_EQ(::chmod(m_native.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((m_native + "/private/secret.pdf").c_str(), 0), 0);
    ASSERT_EQ(::chmod((m_native + "/private/closed").c_str(), 0), 0);
    const std::string report = InUnprivilegedChild(m_native + "/private", 0755, [&] {
        return OpenedForReading(m_internal + "\\private\\secret.pdf") + "\n" +
               OpenedForReading(m_internal + "\\private\\closed\\inside.pdf") + "\n";
    });
    ::chmod((m_native + "/private/closed").c_str(), 0755);
    if (report.rfind("root cannot", 0) == 0)
        GTEST_SKIP() << report;
    EXPECT_EQ(report, "ready\ncannot open (Permission denied)\ncannot open (Permission denied)\n");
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
