#include "platform/win32/DebugOutput.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::win32 {
namespace {

constexpr const char* SettingName = "KORVANTH_DEBUG_OUTPUT";

struct Output {
    DebugSink sink; // installed by SetDebugSink
    bool chosen = false; // the default below was read from the setting
    std::FILE* stream = nullptr; // the default: stderr, a file, or nowhere
    bool ownsStream = false;
};

std::mutex& OutputMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Held by pointer and never destroyed, so output during process exit still
// has somewhere to go.
Output& CurrentOutput()
{
    static Output* output = new Output();
    return *output;
}

// Whether a text handed over now reaches anything: unknown until the
// default was read from the setting or a sink installed.
enum ListeningState : int { Undecided, Yes, No };

std::atomic<int>& Listening()
{
    static std::atomic<int> listening{Undecided};
    return listening;
}

void CloseDefault(Output& output)
{
    if (output.ownsStream)
        std::fclose(output.stream);
    output.stream = nullptr;
    output.ownsStream = false;
    output.chosen = false;
}

// Reads the setting; called with the mutex held.
void ChooseDefault(Output& output)
{
    CloseDefault(output);
    output.chosen = true;
    const char* setting = std::getenv(SettingName);
    if (setting == nullptr || *setting == '\0')
        return;
    if (std::strcmp(setting, "stderr") == 0) {
        output.stream = stderr;
        return;
    }
    output.stream = std::fopen(setting, "a");
    if (output.stream == nullptr) {
        const int error = errno;
        std::fprintf(stderr, "%s: cannot append to \"%s\": %s; debug output is off\n", SettingName, setting,
                     std::strerror(error));
        return;
    }
    output.ownsStream = true;
}

void UpdateListening(const Output& output)
{
    const int state = output.sink || output.stream != nullptr ? Yes : output.chosen ? No : Undecided;
    Listening().store(state, std::memory_order_release);
}

} // namespace

bool IsDebugOutputListening()
{
    const int state = Listening().load(std::memory_order_acquire);
    if (state != Undecided)
        return state == Yes;
    std::lock_guard<std::mutex> lock(OutputMutex());
    Output& output = CurrentOutput();
    if (!output.sink && !output.chosen) {
        ChooseDefault(output);
        UpdateListening(output);
    }
    return output.sink || output.stream != nullptr;
}

void OutputDebugString(const std::string& text)
{
    if (Listening().load(std::memory_order_acquire) == No)
        return;
    std::lock_guard<std::mutex> lock(OutputMutex());
    Output& output = CurrentOutput();
    if (output.sink) {
        output.sink(text);
        return;
    }
    if (!output.chosen) {
        ChooseDefault(output);
        UpdateListening(output);
    }
    if (output.stream != nullptr) {
        std::fwrite(text.data(), 1, text.size(), output.stream);
        std::fflush(output.stream);
    }
}

DebugSink SetDebugSink(DebugSink sink)
{
    std::lock_guard<std::mutex> lock(OutputMutex());
    Output& output = CurrentOutput();
    DebugSink previous = std::move(output.sink);
    output.sink = std::move(sink);
    if (!output.sink)
        ChooseDefault(output);
    UpdateListening(output);
    return previous;
}

} // namespace platform::win32
