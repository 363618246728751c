#pragma once
// The whole client in a test program, started as the program starts it.

#include <gtest/gtest.h>

#include "gui/tests/support/ScreenSupport.h"

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvanth::client::test {

// Registers the engine's, geometry's and renderer's classes, makes toolkit
// asserts case failures, starts the toolkit with a ClientApp whose first
// argument is `programPath` (the program folder follows from it), and runs
// the application's start-up. Once per test process.
::testing::AssertionResult StartClientProgram(const std::string& programPath);

// One round of the running client's event loop (events, the toolkit's own
// work, idle time, where the client draws its frames and reads the network),
// then `predicate`: for WaitUntil.
std::function<bool()> Pumped(std::function<bool()> predicate);

// Starts a program in the background with its output to /dev/null; its
// process id, or -1.
pid_t Spawn(std::vector<std::string> arguments);
// Ends a program started by Spawn and waits for it; `pid` becomes -1.
void Stop(pid_t& pid);

// The screens a case runs on: without a window manager and under openbox.
enum class WindowManager { None, Openbox };
std::string CaseName(const ::testing::TestParamInfo<WindowManager>& info);
// Starts openbox for WindowManager::Openbox (in `manager`, which stops it
// when reset) and waits until it manages the screen; nothing for None.
::testing::AssertionResult StartWindowManager(WindowManager wanted, std::optional<gui::test::Openbox>& manager);

} // namespace korvanth::client::test
