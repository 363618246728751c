#include "client/base/ProgramEnvironment.h"
#include "platform/paths/tests/support/TempFolder.h"
#include "platform/paths/tests/support/WaitUntil.h"
#include "platform/win32/DebugOutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvanth::client::test {

namespace fs = std::filesystem;
using platform::paths::test::WaitUntil;

namespace {

// A program that writes, into `<folder>/<its first argument>`, the folder it
// runs in, where its file descriptor named by the second argument leads
// (nothing when it has none) and its environment.
void WriteStandIn(const fs::path& script)
{
    std::ofstream(script) << "#!/bin/sh\n"
                             "{ pwd; readlink \"/proc/$$/fd/$2\" || echo none; env; } > \"$1.part\"\n"
                             "mv \"$1.part\" \"$1\"\n";
    fs::permissions(script, fs::perms::owner_all);
}

struct Report {
    std::string folder;
    std::string descriptor;
    std::map<std::string, std::string> environment;
};

Report ReadReport(const fs::path& file)
{
    std::ifstream in(file);
    Report report;
    std::getline(in, report.folder);
    std::getline(in, report.descriptor);
    for (std::string line; std::getline(in, line);) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            report.environment[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return report;
}

// Children of this process that ended and were not waited for.
int Zombies()
{
    int zombies = 0;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    while (const dirent* entry = ::readdir(proc.get())) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(line.c_str() + line.rfind(')') + 1, " %c %d", &state, &parent) == 2 && state == 'Z' &&
            parent == ::getpid())
            ++zombies;
    }
    return zombies;
}

} // namespace

// The started program runs in the folder asked for, with the arguments, with
// the user's environment (what this program set for itself alone is unset,
// a value the user set is kept), without this program's open files, and is
// waited for when it ends.
TEST(StartProgram, RunsInItsFolderWithTheUsersEnvironmentAndNoneOfTheOpenFiles)
{
    platform::paths::test::TempFolder temp("korvanth-start");
    const fs::path root = temp.Native();
    const fs::path work = root / "work";
    fs::create_directories(work);
    WriteStandIn(root / "stand-in");
    const fs::path leaked = root / "open-file";
    const int descriptor = ::open(leaked.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(descriptor, 0);

    ::setenv("KORVANTH_TEST_USERS_OWN", "kept", 1);
    ::setenv("KORVANTH_TEST_USER_SET_IT", "the user's", 1);
    ::unsetenv("KORVANTH_TEST_SET_HERE");
    SetForThisProgram("KORVANTH_TEST_SET_HERE", "this program's");
    SetForThisProgram("KORVANTH_TEST_USER_SET_IT", "this program's");
    const bool started = StartProgram((root / "stand-in").string(), {"report", std::to_string(descriptor)}, work.string());
    UndoSettingsForThisProgram();
    ::close(descriptor);
    ASSERT_TRUE(started);

    ASSERT_TRUE(WaitUntil([&] { return fs::exists(work / "report"); }, "the program writes its report"));
    const Report report = ReadReport(work / "report");
    EXPECT_EQ(fs::path(report.folder), work);
    EXPECT_NE(fs::path(report.descriptor), leaked);
    EXPECT_EQ(report.environment.count("KORVANTH_TEST_SET_HERE"), 0u);
    EXPECT_EQ(report.environment.at("KORVANTH_TEST_USER_SET_IT"), "the user's");
    EXPECT_EQ(report.environment.at("KORVANTH_TEST_USERS_OWN"), "kept");
    EXPECT_TRUE(WaitUntil([] { return Zombies() == 0; }, "the ended program is waited for"));
    ::unsetenv("KORVANTH_TEST_USERS_OWN");
    ::unsetenv("KORVANTH_TEST_USER_SET_IT");
}

TEST(StartProgram, AProgramThatIsNotThereIsNotStarted)
{
    platform::paths::test::TempFolder temp("korvanth-start");
    const fs::path root = temp.Native();
    errno = 0;
    EXPECT_FALSE(StartProgram((root / "missing").string(), {}));
    EXPECT_EQ(errno, ENOENT);
    const fs::path notRunnable = root / "not-runnable";
    std::ofstream(notRunnable) << "#!/bin/sh\n";
    fs::permissions(notRunnable, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(StartProgram(notRunnable.string(), {}));
    EXPECT_FALSE(StartProgram("/bin/sh", {}, (root / "no-such-folder").string()));
}

// When no thread can be made to wait for its end, the started program runs
// all the same, the debug output says so, and nothing is thrown at the
// caller (an event handler of the toolkit).
TEST(StartProgram, AWaitingThreadThatCannotBeMadeThrowsNothing)
{
    platform::paths::test::TempFolder temp("korvanth-start");
    const fs::path root = temp.Native();
    WriteStandIn(root / "stand-in");
    std::string log;
    const platform::win32::DebugSink previousSink =
        platform::win32::SetDebugSink([&](const std::string& text) { log += text; });
    const WaiterStart previous = SetWaiterStartForTests([](std::function<void()>) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    bool started = false;
    EXPECT_NO_THROW(started = StartProgram((root / "stand-in").string(), {"report", "0"}, root.string()));
    SetWaiterStartForTests(previous);
    platform::win32::SetDebugSink(previousSink);
    EXPECT_TRUE(started);
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(root / "report"); }, "the program runs"));
    EXPECT_NE(log.find("StartProgram: " + (root / "stand-in").string() + " runs (process "), std::string::npos) << log;
    EXPECT_NE(log.find("but no thread could be made to wait for its end: "), std::string::npos) << log;
    // It is waited for here instead, so that no zombie outlives the case.
    while (::waitpid(-1, nullptr, 0) > 0) {}
}

// While other threads allocate, a program started from this one still runs:
// the new process takes no lock those threads may hold.
TEST(StartProgram, StartsWhileOtherThreadsAllocate)
{
    platform::paths::test::TempFolder temp("korvanth-start");
    const fs::path root = temp.Native();
    WriteStandIn(root / "stand-in");
    std::atomic<bool> stop{false};
    std::vector<std::thread> allocators;
    for (int i = 0; i < 4; ++i) {
        allocators.emplace_back([&stop] {
            while (!stop) {
                std::vector<std::unique_ptr<std::string>> strings;
                for (int j = 0; j < 64; ++j)
                    strings.push_back(std::make_unique<std::string>(100 + j, 'x'));
            }
        });
    }
    constexpr int starts = 40;
    int started = 0;
    for (int i = 0; i < starts; ++i)
        started += StartProgram((root / "stand-in").string(), {"report-" + std::to_string(i), "0"}, root.string());
    const bool allRan = WaitUntil(
        [&] {
            for (int i = 0; i < starts; ++i) {
                if (!fs::exists(root / ("report-" + std::to_string(i))))
                    return false;
            }
            return true;
        },
        "every started program runs");
    stop = true;
    for (std::thread& thread : allocators)
        thread.join();
    EXPECT_EQ(started, starts);
    EXPECT_TRUE(allRan);
}

} // namespace korvanth::client::test
