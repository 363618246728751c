#pragma once
// Replacement for the debugger output: every text handed to
// OutputDebugString reaches the installed sink. With no sink installed the
// output goes where the environment variable KORVANTH_DEBUG_OUTPUT says, as
// a debugger output does only when a debugger listens: unset or empty,
// nowhere; "stderr", to the standard error stream; anything else names a
// file the texts are appended to. Tests install a capturing sink.

#include <functional>
#include <string>

namespace platform::win32 {

using DebugSink = std::function<void(const std::string& text)>;

void OutputDebugString(const std::string& text);

// False while a text handed to OutputDebugString would go nowhere (no sink
// installed and the default output off), so that callers can skip building
// it; one atomic load once the default was chosen.
bool IsDebugOutputListening();

// Installs `sink` and returns the previous one; an empty function restores
// the default output, chosen again from KORVANTH_DEBUG_OUTPUT.
DebugSink SetDebugSink(DebugSink sink);

} // namespace platform::win32
