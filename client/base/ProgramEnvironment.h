#pragma once
// The environment of the programs the client starts (the assistant, the web
// browser): the client's own, except for the variables the client set for
// itself alone (settings of the toolkit and the graphics driver that suit
// the client's windows), which those programs get as the user had them.

#include <functional>
#include <string>
#include <vector>

namespace korvanth::client {

// Sets `name` to `value` for this program unless the user set it (the user's
// value then stays, for this program and the programs it starts); a value
// set here is remembered, so that the programs this one starts do not get
// it. Called at the start, before any other thread runs.
void SetForThisProgram(const std::string& name, const std::string& value);

// The variables SetForThisProgram gave a value the user had not set: the
// programs this one starts get them unset, as the user had them.
std::vector<std::string> NamesSetForThisProgram();

// Unsets those variables again and forgets them (tests).
void UndoSettingsForThisProgram();

// Starts the program at `path` with `arguments` (after its own name), in
// `folder` (this program's folder when empty), with this program's
// environment without NamesSetForThisProgram, and does not wait for it; it
// inherits no open files but the standard three. Nothing runs in the new
// process before the program but the change of folder and open files, so
// other threads of this program cannot hold it up. False, with errno set,
// when it could not be started. A thread waits for the program's end, so
// that it leaves no zombie; when no thread can be made, the program runs all
// the same, the debug output says so, and nothing is thrown.
bool StartProgram(const std::string& path, const std::vector<std::string>& arguments,
                  const std::string& folder = std::string());

// Tests: what makes the thread that waits for a started program's end, in
// place of a detached std::thread (an empty function restores it); returns
// the previous one.
using WaiterStart = std::function<void(std::function<void()> wait)>;
WaiterStart SetWaiterStartForTests(WaiterStart start);

} // namespace korvanth::client
