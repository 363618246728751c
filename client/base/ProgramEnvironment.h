#pragma once
// The environment of the programs the client starts (the assistant, the web
// browser): the client's own, except for the variables the client set for
// itself alone (settings of the toolkit and the graphics driver that suit
// the client's windows), which those programs get as the user had them.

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

} // namespace korvanth::client
