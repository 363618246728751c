/*
 * Starts the real client application inside a test process and gives cases helpers around it.
 * StartClientProgram registers the engine, geometry and renderer classes, installs the assert
 * handler, then starts the toolkit with a ClientApp and runs its start-up. Pumped wraps a
 * predicate so that each check also drives one round of the toolkit's loop. Spawn and Stop run and
 * end background programs by process id, and StartWindowManager optionally puts openbox on the
 * screen for cases parameterised by WindowManager.
 */
#include "client/tests/support/ClientProgram.h"

#include "DxRenderer/RendererClasses.h"
#include "client/ClientApp.h"
#include "engine/core/EngineClasses.h"
#include "engine/geometry/GeometryClasses.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ScreenSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>

namespace korvanth::client::test {

::testing::AssertionResult StartClientProgram(const std::string& programPath)
{
    gui::test::InstallAssertHandler();
    Tnx::RegisterEngineClasses();
    Tnx::RegisterGeometryClasses();
    // These registrations come before the toolkit and the ClientApp start, so the application's
    // start-up can already use those classes.
    Tnx::RegisterRendererClasses();
    // The toolkit keeps the arguments for the application's life.
    static std::string argument0;
    // argv[1] stays null, so the array ends with a null pointer as an argument vector does;
    // argv[0] points into the static copy, which each call overwrites.
    static char* argv[2] = {nullptr, nullptr};
    argument0 = programPath;
    argv[0] = argument0.data();
    int argc = 1;
    // Setting the instance before wxEntryStart makes the toolkit start this ClientApp instead of
    // creating an application of its own.
    wxApp::SetInstance(new ClientApp);
    // argc goes in by reference because the toolkit may change it while it reads the arguments.
    if (!wxEntryStart(argc, argv))
        return ::testing::AssertionFailure() << "the toolkit did not start";
    // CallOnInit runs the application's OnInit, so the client's own start-up failing is reported
    // apart from the toolkit failing.
    if (!wxTheApp->CallOnInit())
        return ::testing::AssertionFailure() << "the client's start-up failed";
    return ::testing::AssertionSuccess();
}

std::function<bool()> Pumped(std::function<bool()> predicate)
{
    // The predicate is moved into the returned function, which owns it, so the function can
    // outlive the caller's predicate.
    return [predicate = std::move(predicate)] {
        wxTheApp->ProcessPendingEvents();
        // Yield(true) yields only if no yield is already running, so a wait inside an event
        // handler does not fail on a nested yield.
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        return predicate();
    };
}

pid_t Spawn(std::vector<std::string> arguments)
{
    // The pointers point into `arguments`, which is taken by value, so the strings live until
    // posix_spawnp has copied them.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These opens apply only in the child: its standard output and error go to /dev/null, and the
    // test's own output stays clean.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // posix_spawnp searches PATH for argv[0] and gives the child this process's environment;
    // `failed` is an error number, not errno.
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), ::environ);
    posix_spawn_file_actions_destroy(&actions);
    // On failure the value of pid is not reliable, so -1 is returned instead.
    return failed == 0 ? pid : -1;
}

void Stop(pid_t& pid)
{
    // The guard keeps -1 (a failed Spawn or an earlier Stop) and 0 away from kill, where 0 would
    // signal the whole process group; calling Stop twice does nothing.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    // waitpid has reaped the child, so no zombie is left, and setting pid to -1 makes a later Stop
    // a no-op.
    pid = -1;
}

std::string CaseName(const ::testing::TestParamInfo<WindowManager>& info)
{
    // The returned text becomes part of the parameterised case's name, so it uses only letters.
    return info.param == WindowManager::None ? "WithoutWindowManager" : "UnderOpenbox";
}

::testing::AssertionResult StartWindowManager(WindowManager wanted, std::optional<gui::test::Openbox>& manager)
{
    // For None the manager stays empty and nothing is started.
    if (wanted == WindowManager::None)
        return ::testing::AssertionSuccess();
    // emplace replaces any openbox already held in `manager` with a new one.
    manager.emplace();
    return manager->Manages();
}

} // namespace korvanth::client::test
