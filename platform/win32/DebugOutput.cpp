#include "platform/win32/DebugOutput.h"

#include <cstdio>
#include <mutex>

namespace platform::win32 {
namespace {

std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Held by pointer and never destroyed, so output during process exit still
// has a sink.
DebugSink*& CurrentSink()
{
    static DebugSink* sink = new DebugSink();
    return sink;
}

void WriteToStderr(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace

void OutputDebugString(const std::string& text)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    const DebugSink& sink = *CurrentSink();
    if (sink)
        sink(text);
    else
        WriteToStderr(text);
}

DebugSink SetDebugSink(DebugSink sink)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    DebugSink previous = std::move(*CurrentSink());
    *CurrentSink() = std::move(sink);
    return previous;
}

} // namespace platform::win32
