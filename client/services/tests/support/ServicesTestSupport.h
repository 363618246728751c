#pragma once
// Helpers of the client-services tests: the per-process work folder, files
// written for a test, and the debug output captured.

#include <filesystem>
#include <string>

#include "client/base/DebugLog.h"
#include "platform/paths/tests/support/FileBytes.h"
#include "platform/win32/DebugOutput.h"

namespace korvanth::client::test {

inline constexpr const char* FolderVariable = "KORVANTH_SERVICES_TEST_FOLDER";

// The process's work folder (the working folder while the tests run).
inline std::filesystem::path WorkFolder()
{
    return std::filesystem::path(std::getenv(FolderVariable));
}

// Files written for a test (their folders made first).
using platform::paths::test::WriteAll;

// Everything handed to the debugger output while it lives.
class CapturedLog {
public:
    CapturedLog()
    {
        m_previous = platform::win32::SetDebugSink([this](const std::string& text) { m_text += text; });
    }
    ~CapturedLog() { platform::win32::SetDebugSink(m_previous); }
    // The text so far, with the log's pending text flushed first.
    const std::string& Text()
    {
        DebugLog::Instance().flush();
        return m_text;
    }

private:
    std::string m_text;
    platform::win32::DebugSink m_previous;
};

} // namespace korvanth::client::test
