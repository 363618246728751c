// The idle client: the real program logged in to the local demo (its own
// chat server with the demo buddy, started by scripts/demo.sh) at the
// default window size, on the OpenGL device, doing nothing for ten seconds.
// Reported: the client process's CPU time over the wall time of those ten
// seconds (1.0 = one core busy), and the frames it presented per second
// (the client's own count over its last frames, up to 600, before it is
// closed at the end of the ten seconds).
//
// The benchmark runs itself in a network namespace of its own (so the demo
// server's port is private and nothing leaves the machine) and on an X
// server of its own (gui/tests/private-display.sh). Goals: at most 0.25 of
// one core, 55 to 61 frames per second; the benchmark reports, it does not
// fail.

#include "ClientWindow.h"
#include "ProgramRuns.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using korvanth::bench::CloseClient;
using korvanth::bench::DemoPrograms;
using korvanth::bench::ProgramFolder;
using korvanth::bench::ReadFile;
using korvanth::bench::Run;
using korvanth::bench::WaitFor;

constexpr std::chrono::seconds IdleTime{10};
constexpr std::chrono::seconds StartBound{120};

// The process's CPU time (user and system, all its threads) in seconds.
std::optional<double> CpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text))
        return std::nullopt;
    // The fields after the command name (which may hold blanks) in brackets.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            user = std::stoull(field);
        if (index == 15) {
            system = std::stoull(field);
            return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
        }
    }
    return std::nullopt;
}

struct IdleFigures {
    double cpuPerWall = -1.0;
    double framesPerSecond = -1.0;
    std::string problem;
};

// The demo's server data, its settings and the client's output go into the
// program folder.
IdleFigures MeasureIdleClient(const ProgramFolder& demo)
{
    IdleFigures figures;
    const std::string demoScript = std::string(KORVANTH_SOURCE_DIR) + "/scripts/demo.sh";
    const std::string folder = demo.Folder().string();
    if (Run({"bash", demoScript, "settings", folder, "demo1"}) != 0 ||
        Run({"bash", demoScript, "start", folder, folder}) != 0) {
        figures.problem = "the local demo did not start";
        return figures;
    }

    const fs::path debug = demo.Folder() / "debug-output.txt";
    const pid_t pid = korvanth::bench::StartProgram(
        demo, "Korvanth",
        {"KORVANTH_DEBUG_OUTPUT=" + debug.string(), "KORVANTH_DEVICE=gl",
         "KORVANTH_PASSWORD_FILE=" + (demo.Folder() / "demo" / "passwords" / "demo1").string()},
        demo.Folder() / "console.txt");
    if (pid == 0) {
        figures.problem = "the client did not start";
    } else {
        // Logged in: the demo buddy's presence has reached the 3D view.
        const bool loggedIn = WaitFor(
            [&] { return ReadFile(debug).find("NotifyBuddyStatusChanged: demobuddy@localhost") != std::string::npos; },
            StartBound);
        if (!loggedIn) {
            figures.problem = "the client did not log in to the demo";
        } else {
            std::this_thread::sleep_for(std::chrono::seconds(1)); // the buddy's files arrive
            const auto wallStart = Clock::now();
            const std::optional<double> cpuStart = CpuSeconds(pid);
            std::this_thread::sleep_for(IdleTime);
            const std::optional<double> cpuEnd = CpuSeconds(pid);
            const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
            if (cpuStart && cpuEnd)
                figures.cpuPerWall = (*cpuEnd - *cpuStart) / wall;
            else
                figures.problem = "the client's CPU time could not be read";
        }
        if (!CloseClient(pid) && figures.problem.empty())
            figures.problem = "the client did not close";
        static const std::regex rate(R"(Frames presented: [0-9]+, the last [0-9]+ at ([0-9.e+-]+) per second)");
        std::smatch match;
        const std::string output = ReadFile(debug);
        if (std::regex_search(output, match, rate))
            figures.framesPerSecond = std::stod(match[1]);
    }
    Run({"bash", demoScript, "stop", folder});
    return figures;
}

void BM_IdleClient(benchmark::State& state)
{
    const ProgramFolder demo("korvanth-idle", KORVANTH_BIN_DIR, DemoPrograms);
    if (demo.Folder().empty()) {
        state.SkipWithError("cannot make a folder for the demo");
        return;
    }
    IdleFigures figures;
    for (auto _ : state) {
        const auto start = Clock::now();
        figures = MeasureIdleClient(demo);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!figures.problem.empty()) {
            state.SkipWithError(figures.problem.c_str());
            return;
        }
    }
    state.counters["cpu_per_wall"] = figures.cpuPerWall;
    state.counters["frames_per_second"] = figures.framesPerSecond;
}
BENCHMARK(BM_IdleClient)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // First into a network namespace of its own, then onto an X server of
    // its own; there the loopback comes up and the benchmark runs.
    if (const int status =
            korvanth::bench::EnterPrivateNetworkAndDisplay("client_idle", KORVANTH_SOURCE_DIR, argc, argv);
        status >= 0)
        return status;
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
