#pragma once
// The warnings and failed assertions the toolkit's libraries report while a
// case runs. GTK and the libraries below it report them through GLib's log,
// which writes them to the user's terminal; a ToolkitWarnings collects every
// warning and critical message logged while it lives (and GLib still writes
// them, so a run shows them where they happened). The first one made puts a
// writer of its own under GLib's log for the rest of the process; one lives
// at a time.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace korvanth::gui::test {

class ToolkitWarnings {
public:
    ToolkitWarnings();
    ~ToolkitWarnings();
    ToolkitWarnings(const ToolkitWarnings&) = delete;
    ToolkitWarnings& operator=(const ToolkitWarnings&) = delete;

    // "<domain>: <message>" of each, oldest first.
    std::vector<std::string> Messages() const;
    // Success while none was logged; otherwise a failure listing them.
    ::testing::AssertionResult NoneLogged() const;

    // One message from GLib's log (called by the handler this installs).
    void Take(const char* domain, const char* message);

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
};

} // namespace korvanth::gui::test
