#pragma once
// What the benchmarks that run the real programs share: a program folder of
// their own (the programs and content of the build's bin/ hard-linked, with
// a private runtime folder for the companion link), starting the client
// there with its own environment settings and its output in a file, reading
// the files it writes, running a command to its end, waiting with a bound,
// and running the benchmark itself again under another command (a virtual X
// server, a network namespace of its own).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace korvanth::bench {

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a command (found on the search path) to its end; its exit status (-1
// when it could not start or did not exit).
inline int Run(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits until `done` holds or the bound has passed (false then), looking
// every 50 ms.
template <class Done>
bool WaitFor(Done done, std::chrono::seconds bound)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// What the local demo starts: the client, its assistant, the demo's chat
// script and buddy, and the content the client reads.
inline const std::vector<const char*> DemoPrograms = {"Korvanth", "Mabrel",  "korvanth-chat", "demo-buddy",
                                                      "scenes",   "avatars", "textures",      "sounds"};

// A folder below the temporary folder holding hard links of the named
// entries of `binFolder`, and "runtime" (owner only); removed with the
// object. An empty Folder() when it could not be made.
class ProgramFolder {
public:
    ProgramFolder(const std::string& prefix, const std::filesystem::path& binFolder,
                  const std::vector<const char*>& names)
    {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        m_folder = pattern;
        for (const char* name : names) {
            std::error_code error;
            fs::copy(binFolder / name, m_folder / name,
                     fs::copy_options::recursive | fs::copy_options::create_hard_links, error);
        }
        fs::create_directories(Runtime());
        fs::permissions(Runtime(), fs::perms::owner_all, fs::perm_options::replace);
    }
    ~ProgramFolder()
    {
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::filesystem::path& Folder() const { return m_folder; }
    std::filesystem::path Runtime() const { return m_folder / "runtime"; }

private:
    std::filesystem::path m_folder;
};

// Starts `command` (its first word a path, run without a search) with the
// given environment settings ("NAME=value") in place of the benchmark's own
// XDG_RUNTIME_DIR (the folder's runtime folder) and KORVANTH_ settings, its
// standard output and error in the file `output`. The process id, or 0 when
// it did not start.
inline pid_t StartCommand(const ProgramFolder& folder, std::vector<std::string> command,
                          std::vector<std::string> variables, const std::filesystem::path& output)
{
    variables.push_back("XDG_RUNTIME_DIR=" + folder.Runtime().string());
    std::vector<char*> env;
    for (std::string& variable : variables)
        env.push_back(variable.data());
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("XDG_RUNTIME_DIR=", 0) != 0 && text.rfind("KORVANTH_", 0) != 0)
            env.push_back(*entry);
    }
    env.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& argument : command)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0)
        pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Starts `program` of the folder as StartCommand does, without arguments.
inline pid_t StartProgram(const ProgramFolder& folder, const char* program, std::vector<std::string> variables,
                          const std::filesystem::path& output)
{
    return StartCommand(folder, {(folder.Folder() / program).string()}, std::move(variables), output);
}

// Runs this benchmark (argc, argv) again under the launcher command; returns
// only when that fails (with 1, after a message naming `benchmark`).
inline int RunAgainUnder(const char* benchmark, std::vector<std::string> launcher, int argc, char** argv)
{
    std::vector<char*> arguments;
    for (std::string& argument : launcher)
        arguments.push_back(argument.data());
    for (int i = 0; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    ::execvp(arguments[0], arguments.data());
    std::fprintf(stderr, "%s: cannot run itself under %s\n", benchmark, launcher.front().c_str());
    return 1;
}

// The start of a benchmark that runs the client on loopback: runs itself
// (argc, argv) again in a network namespace of its own, then on an X server
// of its own (the script in `sourceFolder`), and there brings the loopback
// up. Returns -1 once the benchmark may go on, else main's exit status.
inline int EnterPrivateNetworkAndDisplay(const char* benchmark, const std::string& sourceFolder, int argc, char** argv)
{
    if (std::getenv("KORVANTH_BENCH_PRIVATE_NET") == nullptr) {
        ::setenv("KORVANTH_BENCH_PRIVATE_NET", "1", 1);
        return RunAgainUnder(benchmark, {"unshare", ::geteuid() == 0 ? "-n" : "-rn", "--"}, argc, argv);
    }
    if (std::getenv("KORVANTH_BENCH_PRIVATE_DISPLAY") == nullptr) {
        ::setenv("KORVANTH_BENCH_PRIVATE_DISPLAY", "1", 1);
        return RunAgainUnder(benchmark, {"bash", sourceFolder + "/gui/tests/private-display.sh"}, argc, argv);
    }
    if (Run({"ip", "link", "set", "lo", "up"}) != 0) {
        std::fprintf(stderr, "%s: the private network's loopback did not come up\n", benchmark);
        return 1;
    }
    return -1;
}

} // namespace korvanth::bench
