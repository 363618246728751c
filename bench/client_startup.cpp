// Start-up of the real client, from the start of its process to its first
// presented frame, on the OpenGL device with a copy of the generated
// content: the median over several runs, and the phases the client itself
// measures (scene load, avatar load, connect). No chat server should answer
// on 127.0.0.1 (the connect is then refused at once); each run has a private
// runtime folder, so it starts its own Mabrel link. Without a display the
// benchmark runs itself again under xvfb-run and says so.
//
// The goal is under one second; the benchmark reports, it does not fail.

#include "ProgramRuns.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using korvanth::bench::ProgramFolder;
using korvanth::bench::ReadFile;
using korvanth::bench::StartProgram;

// The first-frame line the client writes with KORVANTH_EXIT_AFTER_FRAMES.
struct Startup {
    double firstFrame = -1.0;
    double scene = 0.0;
    double avatar = 0.0;
    double connect = 0.0;
};

Startup ParseStartup(const std::string& text)
{
    static const std::regex line(
        R"(First frame presented ([0-9.]+) ms after the program started \(scene load ([0-9.e+-]+) ms, avatar load ([0-9.e+-]+) ms, connect ([0-9.e+-]+) ms\))");
    Startup startup;
    std::smatch match;
    if (std::regex_search(text, match, line)) {
        startup.firstFrame = std::stod(match[1]);
        startup.scene = std::stod(match[2]);
        startup.avatar = std::stod(match[3]);
        startup.connect = std::stod(match[4]);
    }
    return startup;
}

// One run of the client; the first-frame line of its debug output.
Startup RunOnce(const ProgramFolder& copy)
{
    const fs::path debug = copy.Folder() / "debug-output.txt";
    const fs::path console = copy.Folder() / "console.txt";
    std::error_code ignored;
    fs::remove(debug, ignored);
    fs::remove(copy.Folder() / "korvanth.ini", ignored);
    Startup startup;
    const pid_t pid = StartProgram(
        copy, "Korvanth",
        {"KORVANTH_DEBUG_OUTPUT=" + debug.string(), "KORVANTH_EXIT_AFTER_FRAMES=1", "KORVANTH_DEVICE=gl"}, console);
    if (pid != 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Until debug output is silent by default it also reaches the console.
        startup = ParseStartup(ReadFile(debug) + ReadFile(console));
    }
    return startup;
}

void BM_ClientStartup(benchmark::State& state)
{
    const ProgramFolder copy("korvanth-startup", KORVANTH_BIN_DIR,
                             {"Korvanth", "Mabrel", "scenes", "avatars", "textures", "sounds"});
    if (copy.Folder().empty()) {
        state.SkipWithError("cannot make a program folder");
        return;
    }
    Startup last;
    for (auto _ : state) {
        last = RunOnce(copy);
        if (last.firstFrame < 0.0) {
            state.SkipWithError("the client wrote no first-frame line");
            return;
        }
        state.SetIterationTime(last.firstFrame / 1000.0);
    }
    state.counters["scene_load_ms"] = last.scene;
    state.counters["avatar_load_ms"] = last.avatar;
    state.counters["connect_ms"] = last.connect;
}
BENCHMARK(BM_ClientStartup)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    if ((display == nullptr || *display == '\0') && std::getenv("KORVANTH_BENCH_UNDER_XVFB") == nullptr) {
        std::fprintf(stderr, "client_startup: no display: running under xvfb-run\n");
        ::setenv("KORVANTH_BENCH_UNDER_XVFB", "1", 1);
        return korvanth::bench::RunAgainUnder("client_startup", {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"},
                                              argc, argv);
    }
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
