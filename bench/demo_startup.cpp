// `bash scripts/run` to the client's first presented frame, with everything
// built: warm (a start like any after the first: no package check, no
// configure step, a build that finds nothing to do, the local demo's
// servers started, the client's own start) and cold (the package check and
// the configure step run again, as after a change of the package list or a
// fresh build folder; every start took that long before). Each start ends
// on its own after the first frame, and the next one waits until the demo
// has stopped, so every start starts the demo too.
//
// scripts/run builds in a folder of its own below this build folder
// (RelWithDebInfo, as for a user); the first start, before the timing,
// builds everything there (CMAKE_BUILD_PARALLEL_LEVEL limits its jobs).
// The benchmark runs itself in a private network namespace (the demo's
// ports are then its own) and, without a display, under xvfb-run.
//
// The goal for a warm start is 3 s at most; the benchmark reports, it does
// not fail.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path Source = KORVANTH_SOURCE_DIR;
const fs::path RunBuild = KORVANTH_RUN_BUILD_DIR;
const fs::path Work = RunBuild / "bench";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool PortOpen(int port)
{
    return std::system(("exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port) + " 2>/dev/null").c_str()) == 0;
}

// Starts `bash scripts/run` with its output in Work/run.out.
pid_t StartRun()
{
    std::vector<std::string> variables = {"KORVANTH_BUILD_DIR=" + RunBuild.string(), "KORVANTH_EXIT_AFTER_FRAMES=1",
                                          "KORVANTH_DEBUG_OUTPUT=" + (Work / "debug.txt").string(),
                                          "XDG_RUNTIME_DIR=" + (Work / "runtime").string()};
    std::vector<char*> env;
    for (std::string& variable : variables)
        env.push_back(variable.data());
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("XDG_RUNTIME_DIR=", 0) != 0 && text.rfind("KORVANTH_", 0) != 0 &&
            text.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0)
            env.push_back(*entry);
    }
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = (Work / "run.out").string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const std::string script = (Source / "scripts" / "run").string();
    char* argv[] = {const_cast<char*>("bash"), const_cast<char*>(script.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "bash", &actions, nullptr, argv, env.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Seconds from the start of one run to its first frame (negative when it
// wrote none); waits until the run and its demo have ended.
double TimeOneRun()
{
    std::error_code ignored;
    fs::remove(Work / "debug.txt", ignored);
    const Clock::time_point start = Clock::now();
    const pid_t pid = StartRun();
    if (pid < 0)
        return -1.0;
    double seconds = -1.0;
    int status = 0;
    // Polled every 5 ms: the measure's resolution.
    for (;;) {
        if (seconds < 0.0 && ReadFile(Work / "debug.txt").find("First frame presented") != std::string::npos)
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (::waitpid(pid, &status, WNOHANG) == pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (seconds < 0.0 && ReadFile(Work / "debug.txt").find("First frame presented") != std::string::npos)
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The demo stops soon after its last client; the next start starts it.
    for (int i = 0; i < 600 && (PortOpen(5222) || fs::exists(RunBuild / "demo" / "keeper.pid")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return seconds;
}

void BM_RunToFirstFrame(benchmark::State& state, bool cold)
{
    for (auto _ : state) {
        if (cold) {
            std::error_code ignored;
            fs::remove(RunBuild / ".install-deps.stamp", ignored);
            fs::remove(RunBuild / "build.ninja", ignored);
        }
        const double seconds = TimeOneRun();
        if (seconds < 0.0) {
            state.SkipWithError(("no first frame; see " + (Work / "run.out").string()).c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK_CAPTURE(BM_RunToFirstFrame, warm, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_RunToFirstFrame, cold, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Runs this program again through `program` (with its options) and the
// marker variable set; returns only when that fails.
void RunAgainThrough(const char* marker, std::vector<const char*> program, char** argv)
{
    ::setenv(marker, "1", 1);
    for (char** argument = argv; *argument != nullptr; ++argument)
        program.push_back(*argument);
    program.push_back(nullptr);
    ::execvp(program[0], const_cast<char* const*>(program.data()));
    std::perror(program[0]);
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("KORVANTH_BENCH_PRIVATE_NET") == nullptr) {
        std::fprintf(stderr, "demo_startup: running in a private network namespace\n");
        RunAgainThrough("KORVANTH_BENCH_PRIVATE_NET", {"unshare", ::geteuid() == 0 ? "-n" : "-rn", "--"}, argv);
        return 1;
    }
    if (std::system("ip link set lo up") != 0)
        std::fprintf(stderr, "demo_startup: cannot bring the loopback up\n");
    const char* display = std::getenv("DISPLAY");
    if ((display == nullptr || *display == '\0') && std::getenv("KORVANTH_BENCH_UNDER_XVFB") == nullptr) {
        std::fprintf(stderr, "demo_startup: no display: running under xvfb-run\n");
        RunAgainThrough("KORVANTH_BENCH_UNDER_XVFB", {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"}, argv);
        return 1;
    }

    std::error_code ignored;
    fs::create_directories(Work / "runtime", ignored);
    fs::permissions(Work / "runtime", fs::perms::owner_all, fs::perm_options::replace, ignored);
    fs::remove(Work / "run.out", ignored);
    std::fprintf(stderr, "demo_startup: a first start builds everything in %s (see %s)\n", RunBuild.c_str(),
                 (Work / "run.out").c_str());
    if (TimeOneRun() < 0.0) {
        std::fprintf(stderr, "demo_startup: the first start showed no frame; see %s\n", (Work / "run.out").c_str());
        return 1;
    }
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
