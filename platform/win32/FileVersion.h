#pragma once
// The "FileVersion" text of the running program. It is compiled in from the
// build (KORVANTH_FILE_VERSION, "0, 1, 0, 3") instead of being read from a
// version resource of the executable.

#include <optional>
#include <string>

namespace platform::win32 {

// The file-version text, or nothing when none is available.
std::optional<std::string> GetFileVersionText();

// Tests replace the text; std::nullopt means "no version resource". Call
// ResetFileVersionText to return to the compiled-in one.
void SetFileVersionTextForTest(std::optional<std::string> text);
void ResetFileVersionText();

} // namespace platform::win32
