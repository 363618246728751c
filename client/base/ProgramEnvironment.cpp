/*
 * Keeps a mutex-guarded list of the environment variables this program set for itself, and starts
 * other programs through posix_spawn with the current environment minus those names.
 * SetForThisProgram records a name only when it supplied a value the user had not set.
 * StartProgram copies the list, builds the environment and argument arrays, spawns the program,
 * and then hands a wait for the child to the waiter starter so the child gets reaped. The starter
 * defaults to a detached std::thread, and tests can swap it in.
 */
#include "client/base/ProgramEnvironment.h"

#include "client/base/DebugLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace korvanth::client {
namespace {

// Function-local statics are built on first use, so calls made during static initialisation find
// them ready.
std::mutex& NamesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& Names()
{
    static std::vector<std::string> names;
    return names;
}

WaiterStart& Waiter()
{
    static WaiterStart start;
    return start;
}

} // namespace

void SetForThisProgram(const std::string& name, const std::string& value)
{
    std::lock_guard<std::mutex> lock(NamesMutex());
    // A value the user already set wins. Nothing is recorded, so started programs keep that value.
    if (std::getenv(name.c_str()) != nullptr)
        return;
    // The name is recorded only when setenv succeeded, and the find keeps a name set twice from
    // being listed twice.
    if (::setenv(name.c_str(), value.c_str(), 1) == 0 &&
        std::find(Names().begin(), Names().end(), name) == Names().end())
        Names().push_back(name);
}

std::vector<std::string> NamesSetForThisProgram()
{
    std::lock_guard<std::mutex> lock(NamesMutex());
    // Returns a copy, so callers walk the list without holding the lock.
    return Names();
}

void UndoSettingsForThisProgram()
{
    std::lock_guard<std::mutex> lock(NamesMutex());
    for (const std::string& name : Names())
        ::unsetenv(name.c_str());
    Names().clear();
}

bool StartProgram(const std::string& path, const std::vector<std::string>& arguments, const std::string& folder)
{
    // Everything the new process needs is made here: a process forked from
    // one with other threads may not allocate before it runs the program.
    const std::vector<std::string> clientOnly = NamesSetForThisProgram();
    std::vector<char*> environment;
    // The name is the text before the first '=' ("FOO=bar" gives "FOO"); an entry with no '=' is
    // compared whole. The pointers refer to environ's own strings.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        const std::string name(*entry, equals != nullptr ? equals - *entry : std::strlen(*entry));
        if (std::find(clientOnly.begin(), clientOnly.end(), name) == clientOnly.end())
            environment.push_back(*entry);
    }
    // posix_spawn needs both the environment and argv to end with a null pointer.
    environment.push_back(nullptr);
    std::vector<char*> argv;
    // argv[0] is the path itself. The pointers stay valid because path and arguments outlive the
    // spawn call.
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = -1;
    posix_spawn_file_actions_t actions;
    int error = posix_spawn_file_actions_init(&actions);
    if (error == 0) {
        // Closes every descriptor from 3 up in the child, leaving only standard input, output and
        // error.
        error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        // An empty folder adds no chdir, so the child starts in this program's current folder.
        if (error == 0 && !folder.empty())
            error = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (error == 0)
            error = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environment.data());
        // Destroyed whether or not the spawn ran; when init itself failed, there is nothing to
        // destroy.
        posix_spawn_file_actions_destroy(&actions);
    }
    if (error != 0) {
        // The posix_spawn family returns its error instead of setting errno, so the code is copied
        // into errno for the caller.
        errno = error;
        return false;
    }
    // Nobody waits for the program's end but this: it leaves no zombie.
    auto wait = [child] {
        int status = 0;
        // Retries only after a signal interruption; any other failure ends the wait.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    };
    try {
        // An empty std::function tests false, which selects the default detached thread. A
        // std::thread that cannot start throws std::system_error, caught below.
        if (Waiter())
            Waiter()(wait);
        else
            std::thread(wait).detach();
    } catch (const std::exception& error) {
        // The program runs; only its end goes unnoticed (it stays a zombie
        // until this program ends). Callers come from the toolkit's events,
        // where nothing may be thrown.
        DebugLog::Instance() << "StartProgram: " << path << " runs (process " << child
                             << "), but no thread could be made to wait for its end: " << error.what() << std::endl;
    }
    return true;
}

WaiterStart SetWaiterStartForTests(WaiterStart start)
{
    // Returns the replaced starter so a test can put it back.
    return std::exchange(Waiter(), std::move(start));
}

} // namespace korvanth::client
