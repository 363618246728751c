// The local demo at rest: the real client started as `bash scripts/run`
// starts it (scripts/demo.sh run: the demo's chat server, demo buddy and
// file server, and the keeper that ends them with the last client), logged
// in and doing nothing. Measured over 20 s, from /proc: the CPU time (user
// and system) of the demo's processes (keeper, chat server, demo buddy,
// file server), each with its children (those still running, and those
// ended and reaped in the window), in cores (1.0 = one core busy). The
// benchmark's time is the demo's CPU time over the window.
//
// Reference, run beside it over the same window on the same demo: the
// keeper's earlier watch loop, which woke every 0.5 s and started `sleep`,
// `flock` and a subshell per client each time ("reference_ms", and "ratio" =
// the whole demo's CPU time / the old loop's alone). For scale, the idle
// client (with its companion program) in "client_cores".
//
// The benchmark runs itself in a network namespace of its own (the demo's
// ports are then private) and on an X server of its own
// (gui/tests/private-display.sh). Goal: the demo's processes together under
// 0.01 core; the benchmark reports, it does not fail.
//
//   bash scripts/bench demo_idle

#include "ClientWindow.h"
#include "ProgramRuns.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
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

constexpr std::chrono::seconds IdleTime{20};
constexpr std::chrono::seconds StartBound{120};
// After the log-in: the buddy's files and the first walk steps arrive, the
// servers' start-up work ends.
constexpr std::chrono::seconds Settle{3};

// The keeper's watch loop as it was, with the helpers it used, watching the
// registrations of the demo folder given as its argument.
const char* const OldWatchLoop = R"OLD(
DEMO=$1
set +e
start_time() {
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  stat=${stat##*) }
  set -- $stat
  [ "$1" != Z ] && [ -n "${20:-}" ] || return 1
  echo "${20}"
}
lock() {
  exec 9>>"$DEMO/lock"
  flock 9
}
unlock() {
  exec 9>&-
}
prune_clients() {
  local entry pid recorded
  for entry in "$DEMO"/clients/*; do
    [ -e "$entry" ] || continue
    pid=${entry##*/}
    recorded=""
    read -r recorded <"$entry" || true
    if [ "$(start_time "$pid" || true)" != "$recorded" ]; then rm -f "$entry"; fi
  done
}
clients_left() {
  compgen -G "$DEMO/clients/*" >/dev/null
}
while sleep 0.5; do
  lock
  prune_clients
  if ! clients_left; then exit 0; fi
  unlock
done
)OLD";

// One process as /proc shows it.
struct Process {
    pid_t parent = 0;
    unsigned long long started = 0; // clock ticks since boot
    unsigned long long ticks = 0; // user and system time, its own and its reaped children's
};

std::map<pid_t, Process> ReadProcesses()
{
    std::map<pid_t, Process> table;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "stat");
        std::string text;
        const std::size_t close = std::getline(in, text) ? text.rfind(')') : std::string::npos;
        if (close == std::string::npos)
            continue;
        // The fields after the command name (which may hold blanks), the
        // state being field 3.
        std::istringstream fields(text.substr(close + 2));
        std::vector<std::string> field(3);
        for (std::string value; fields >> value;)
            field.push_back(value);
        if (field.size() <= 22)
            continue;
        Process process;
        process.parent = static_cast<pid_t>(std::stol(field[4]));
        for (int index : {14, 15, 16, 17})
            process.ticks += std::stoull(field[index]);
        process.started = std::stoull(field[22]);
        table[static_cast<pid_t>(std::stol(name))] = process;
    }
    return table;
}

// The CPU ticks of each root process with its descendants, a descendant
// of several roots counting for the nearest.
std::map<pid_t, unsigned long long> TicksPerRoot(const std::map<pid_t, Process>& table, const std::set<pid_t>& roots)
{
    std::map<pid_t, unsigned long long> ticks;
    for (const auto& [pid, process] : table) {
        pid_t at = pid;
        // Up the parents to a root; a cycle cannot occur, the bound is for
        // a table read while processes come and go.
        for (std::size_t steps = 0; at > 1 && roots.count(at) == 0 && steps < table.size(); ++steps) {
            const auto parent = table.find(at);
            at = parent != table.end() ? parent->second.parent : 0;
        }
        if (roots.count(at) != 0)
            ticks[at] += process.ticks;
    }
    return ticks;
}

pid_t PidIn(const fs::path& file)
{
    std::ifstream in(file);
    long pid = 0;
    return in >> pid ? static_cast<pid_t>(pid) : 0;
}

struct Measured {
    std::map<std::string, double> cores; // per process group
    double wallSeconds = 0.0;
    std::string problem;
};

const char* const DemoParts[] = {"keeper", "server", "buddy", "files"};

// One run of the demo: started, logged in, measured at rest, closed.
Measured MeasureRestingDemo(const ProgramFolder& folder)
{
    Measured measured;
    const std::string demoScript = std::string(KORVANTH_SOURCE_DIR) + "/scripts/demo.sh";
    const fs::path demo = folder.Folder() / "demo";
    const fs::path debug = folder.Folder() / "debug-output.txt";
    if (Run({"bash", demoScript, "settings", folder.Folder().string(), "demo1"}) != 0) {
        measured.problem = "the demo's settings were not written";
        return measured;
    }
    // As scripts/run: the run joins the demo and becomes the client.
    const pid_t client = korvanth::bench::StartCommand(
        folder, {"/bin/bash", demoScript, "run", folder.Folder().string(), folder.Folder().string()},
        {"KORVANTH_DEBUG_OUTPUT=" + debug.string(), "KORVANTH_DEVICE=gl"}, folder.Folder() / "run.txt");
    if (client == 0) {
        measured.problem = "the client did not start";
        return measured;
    }
    const bool loggedIn = WaitFor(
        [&] { return ReadFile(debug).find("NotifyBuddyStatusChanged: demobuddy@localhost") != std::string::npos; },
        StartBound);
    if (!loggedIn) {
        measured.problem = "the client did not log in to the demo";
        std::fprintf(stderr, "demo_idle: the run's output:\n%s", ReadFile(folder.Folder() / "run.txt").c_str());
    } else {
        std::this_thread::sleep_for(Settle);
        std::map<std::string, pid_t> roots;
        for (const char* part : DemoParts)
            roots[part] = PidIn(demo / (std::string(part) + ".pid"));
        roots["client"] = client;
        std::string script = OldWatchLoop;
        const pid_t oldLoop = korvanth::bench::StartCommand(folder, {"/bin/bash", "-c", script, "old-loop", demo}, {},
                                                            folder.Folder() / "old-loop.txt");
        roots["old_loop"] = oldLoop;

        const auto wallStart = Clock::now();
        const std::map<pid_t, Process> before = ReadProcesses();
        std::this_thread::sleep_for(IdleTime);
        const std::map<pid_t, Process> after = ReadProcesses();
        measured.wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
        const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
        std::set<pid_t> rootSet;
        for (const auto& [name, root] : roots)
            rootSet.insert(root);
        std::map<pid_t, unsigned long long> ticksBefore = TicksPerRoot(before, rootSet);
        std::map<pid_t, unsigned long long> ticksAfter = TicksPerRoot(after, rootSet);
        for (const auto& [name, root] : roots) {
            const auto start = before.find(root);
            const auto end = after.find(root);
            if (root == 0 || start == before.end() || end == after.end() ||
                start->second.started != end->second.started) {
                measured.problem = "the " + name + " did not run through the measure";
                break;
            }
            const double ticks = static_cast<double>(ticksAfter[root]) - static_cast<double>(ticksBefore[root]);
            measured.cores[name] = ticks / tick / measured.wallSeconds;
        }
        if (oldLoop != 0) {
            ::kill(oldLoop, SIGTERM);
            ::waitpid(oldLoop, nullptr, 0);
        }
    }
    // The user closes the client's window; the demo ends with it.
    if (!CloseClient(client) && measured.problem.empty())
        measured.problem = "the client did not close";
    if (!WaitFor([&] { return !fs::exists(demo / "keeper.pid"); }, std::chrono::seconds(30)) &&
        measured.problem.empty())
        measured.problem = "the demo outlived its client";
    Run({"bash", demoScript, "stop", folder.Folder().string()});
    return measured;
}

void BM_RestingDemo(benchmark::State& state)
{
    const ProgramFolder folder("korvanth-demo-idle", KORVANTH_BIN_DIR, DemoPrograms);
    if (folder.Folder().empty()) {
        state.SkipWithError("cannot make a folder for the demo");
        return;
    }
    Measured measured;
    for (auto _ : state) {
        measured = MeasureRestingDemo(folder);
        if (!measured.problem.empty()) {
            state.SkipWithError(measured.problem.c_str());
            return;
        }
        double demoCores = 0.0;
        for (const char* part : DemoParts)
            demoCores += measured.cores[part];
        state.SetIterationTime(demoCores * measured.wallSeconds);
        state.counters["demo_cores"] = demoCores;
        for (const char* part : DemoParts)
            state.counters[std::string(part) + "_cores"] = measured.cores[part];
        state.counters["client_cores"] = measured.cores["client"];
        state.counters["reference_ms"] = 1e3 * measured.cores["old_loop"] * measured.wallSeconds;
        state.counters["ratio"] = measured.cores["old_loop"] > 0 ? demoCores / measured.cores["old_loop"] : 0.0;
    }
}
BENCHMARK(BM_RestingDemo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // First into a network namespace of its own, then onto an X server of
    // its own; there the loopback comes up and the benchmark runs.
    if (const int status = korvanth::bench::EnterPrivateNetworkAndDisplay("demo_idle", KORVANTH_SOURCE_DIR, argc, argv);
        status >= 0)
        return status;
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
