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
#include <regex>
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

// One run, in seconds from its start: the build checked (the build tool's
// last line), the demo ready (its banner), the first frame; and the
// client's own time from its start to the first frame, as it tells it.
// Negative where a mark was not seen.
struct Marks {
    double built = -1.0;
    double demoReady = -1.0;
    double firstFrame = -1.0;
    double client = -1.0;
};

// Runs once and waits until the run and its demo have ended.
Marks TimeOneRun()
{
    std::error_code ignored;
    fs::remove(Work / "debug.txt", ignored);
    fs::remove(Work / "run.out", ignored);
    const Clock::time_point start = Clock::now();
    const pid_t pid = StartRun();
    Marks marks;
    if (pid < 0)
        return marks;
    auto mark = [&](double& at, const fs::path& file, const char* text) {
        if (at < 0.0 && ReadFile(file).find(text) != std::string::npos)
            at = std::chrono::duration<double>(Clock::now() - start).count();
    };
    auto look = [&] {
        mark(marks.built, Work / "run.out", "ninja: ");
        mark(marks.demoReady, Work / "run.out", "Local demo:");
        mark(marks.firstFrame, Work / "debug.txt", "First frame presented");
    };
    // Polled every 5 ms: the measure's resolution.
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        look();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    look();
    static const std::regex own(R"(First frame presented ([0-9.]+) ms after the program started)");
    std::smatch match;
    const std::string debug = ReadFile(Work / "debug.txt");
    if (std::regex_search(debug, match, own))
        marks.client = std::stod(match[1]) / 1000.0;
    // The demo stops soon after its last client (its keeper's process-id
    // file goes last); the next start starts it.
    for (int i = 0; i < 600 && fs::exists(RunBuild / "demo" / "keeper.pid"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return marks;
}

void BM_RunToFirstFrame(benchmark::State& state, bool cold)
{
    double built = 0.0;
    double demo = 0.0;
    double client = 0.0;
    for (auto _ : state) {
        if (cold) {
            std::error_code ignored;
            fs::remove(RunBuild / ".install-deps.stamp", ignored);
            fs::remove(RunBuild / "build.ninja", ignored);
        }
        const Marks marks = TimeOneRun();
        if (marks.firstFrame < 0.0) {
            state.SkipWithError(("no first frame; see " + (Work / "run.out").string()).c_str());
            return;
        }
        state.SetIterationTime(marks.firstFrame);
        built += marks.built;
        demo += marks.demoReady - marks.built;
        client += marks.client;
    }
    // Where the time goes, in milliseconds per start: to the end of the
    // build check (package check and configure step included), from there
    // to the demo's banner, and the client's own start.
    const double starts = static_cast<double>(state.iterations());
    state.counters["build_check_ms"] = 1e3 * built / starts;
    state.counters["demo_start_ms"] = 1e3 * demo / starts;
    state.counters["client_ms"] = 1e3 * client / starts;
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
    std::fprintf(stderr, "demo_startup: a first start builds everything in %s (see %s)\n", RunBuild.c_str(),
                 (Work / "run.out").c_str());
    if (TimeOneRun().firstFrame < 0.0) {
        std::fprintf(stderr, "demo_startup: the first start showed no frame; see %s\n", (Work / "run.out").c_str());
        return 1;
    }
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
