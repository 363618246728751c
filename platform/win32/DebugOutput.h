#pragma once
// Replacement for the debugger output: every text handed to
// OutputDebugString reaches the installed sink. The default sink writes to
// stderr; tests install a capturing one.

#include <functional>
#include <string>

namespace platform::win32 {

using DebugSink = std::function<void(const std::string& text)>;

void OutputDebugString(const std::string& text);

// Installs `sink` and returns the previous one; an empty function restores
// the stderr sink.
DebugSink SetDebugSink(DebugSink sink);

} // namespace platform::win32
