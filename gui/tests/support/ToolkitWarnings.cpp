/*
 * Routes GLib's structured log through one writer for the whole process. The writer copies
 * warning, critical and error messages into whichever ToolkitWarnings is active, then hands every
 * message on to GLib's default writer. A collector becomes active when it is built and stops when
 * it is destroyed. Messages are kept as "domain: message" under a mutex and read back as a copy or
 * as a gtest assertion.
 */
#include "gui/tests/support/ToolkitWarnings.h"

#include <atomic>

#include <glib.h>

namespace korvanth::gui::test {

namespace {

// The collector messages go to, or null while none is active; atomic because GLib may call the
// writer from any thread while a case builds or destroys a collector.
std::atomic<ToolkitWarnings*> g_active{nullptr};

std::string FieldText(const GLogField& field)
{
    if (field.value == nullptr)
        return {};
    const char* text = static_cast<const char*>(field.value);
    // A field length of -1 marks a NUL-terminated value; any other length is the byte count, and
    // the value need not end in a terminator.
    return field.length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(field.length));
}

// Every message of GLib's log passes here: those of the libraries that log
// through the structured log directly (GTK's own warnings) and those that
// reach it through the classic log's default handler (failed assertions).
GLogWriterOutput WriteLogged(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data)
{
    ToolkitWarnings* active = g_active.load();
    // Only error, critical and warning levels are collected; message, info and debug levels pass
    // straight through.
    if (active != nullptr && (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) != 0) {
        std::string domain, message;
        for (gsize k = 0; k < count; ++k) {
            const std::string key = fields[k].key != nullptr ? fields[k].key : "";
            if (key == "GLIB_DOMAIN")
                domain = FieldText(fields[k]);
            else if (key == "MESSAGE")
                message = FieldText(fields[k]);
        }
        // A message without a GLIB_DOMAIN field arrives with an empty domain, which Take shows as
        // "(no domain)".
        active->Take(domain.c_str(), message.c_str());
    }
    // Every message, collected or not, still reaches GLib's default writer, so the terminal output
    // stays the same.
    return g_log_writer_default(level, fields, count, data);
}

} // namespace

ToolkitWarnings::ToolkitWarnings()
{
    // A process has one writer of GLib's log, set once.
    static const bool installed = [] {
        g_log_set_writer_func(&WriteLogged, nullptr, nullptr);
        return true;
    }();
    (void)installed;
    g_active.store(this);
}

ToolkitWarnings::~ToolkitWarnings()
{
    ToolkitWarnings* self = this;
    // Clears the active pointer only if it still names this collector, so destroying an older
    // collector after a newer one was built leaves the newer one receiving.
    g_active.compare_exchange_strong(self, nullptr);
}

void ToolkitWarnings::Take(const char* domain, const char* message)
{
    // Locked because the writer may run on a different thread from the one that reads Messages.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.push_back(std::string(domain != nullptr && *domain != '\0' ? domain : "(no domain)") + ": " +
                         (message != nullptr ? message : ""));
}

std::vector<std::string> ToolkitWarnings::Messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

::testing::AssertionResult ToolkitWarnings::NoneLogged() const
{
    const std::vector<std::string> messages = Messages();
    if (messages.empty())
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    // For example, two messages give "2 toolkit warning(s):" followed by each message on its own
    // indented line.
    failure << messages.size() << " toolkit warning(s):";
    for (const std::string& message : messages)
        failure << "\n  " << message;
    return failure;
}

} // namespace korvanth::gui::test
