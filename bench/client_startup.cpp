// Start-up of the real client, from the start of its process to its first
// presented frame, on the OpenGL device with a copy of the generated
// content: the median over several runs, and the phases the client itself
// measures (scene load, avatar load, connect). No chat server should answer
// on 127.0.0.1 (the connect is then refused at once); each run has a private
// runtime folder, so it starts its own Mabrel link. Without a display the
// benchmark runs itself again under xvfb-run and says so.
//
// The goal is under one second; the benchmark reports, it does not fail.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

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

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program folder of its own: the programs and content hard-linked.
class ProgramCopy {
public:
    ProgramCopy()
    {
        std::string pattern = (fs::temp_directory_path() / "korvanth-startup-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        m_folder = pattern;
        for (const char* name : {"Korvanth", "Mabrel", "scenes", "avatars", "textures", "sounds"}) {
            std::error_code error;
            fs::copy(fs::path(KORVANTH_BIN_DIR) / name, m_folder / name,
                     fs::copy_options::recursive | fs::copy_options::create_hard_links, error);
        }
        fs::create_directories(m_folder / "runtime");
        fs::permissions(m_folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    }
    ~ProgramCopy()
    {
        std::error_code ignored;
        if (!m_folder.empty())
            fs::remove_all(m_folder, ignored);
    }
    const fs::path& Folder() const { return m_folder; }

private:
    fs::path m_folder;
};

// One run of the client; the first-frame line of its debug output.
Startup RunOnce(const ProgramCopy& copy)
{
    const fs::path debug = copy.Folder() / "debug-output.txt";
    const fs::path console = copy.Folder() / "console.txt";
    std::error_code ignored;
    fs::remove(debug, ignored);
    fs::remove(copy.Folder() / "korvanth.ini", ignored);
    const std::string program = (copy.Folder() / "Korvanth").string();
    const std::string runtime = "XDG_RUNTIME_DIR=" + (copy.Folder() / "runtime").string();
    const std::string output = "KORVANTH_DEBUG_OUTPUT=" + debug.string();
    std::vector<std::string> variables = {runtime, output, "KORVANTH_EXIT_AFTER_FRAMES=1", "KORVANTH_DEVICE=gl"};
    std::vector<char*> env;
    for (std::string& variable : variables)
        env.push_back(variable.data());
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("XDG_RUNTIME_DIR=", 0) != 0 && text.rfind("KORVANTH_", 0) != 0)
            env.push_back(*entry);
    }
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    Startup startup;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data()) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Until debug output is silent by default it also reaches the console.
        startup = ParseStartup(ReadFile(debug) + ReadFile(console));
    }
    posix_spawn_file_actions_destroy(&actions);
    return startup;
}

void BM_ClientStartup(benchmark::State& state)
{
    ProgramCopy copy;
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
        std::vector<char*> arguments = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                        const_cast<char*>("-screen 0 1280x1024x24")};
        for (int i = 0; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        ::execvp("xvfb-run", arguments.data());
        std::perror("client_startup: xvfb-run");
        return 1;
    }
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
