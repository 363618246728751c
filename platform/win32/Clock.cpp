#include "platform/win32/Clock.h"

#include <ctime>

namespace platform::win32 {
namespace {

std::int64_t MonotonicNanoseconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The process's clock epoch: the moment of the first clock call.
std::int64_t Epoch()
{
    static const std::int64_t epoch = MonotonicNanoseconds();
    return epoch;
}

} // namespace

std::uint32_t TimeGetTime()
{
    const std::int64_t epoch = Epoch();
    const std::int64_t elapsed = MonotonicNanoseconds() - epoch;
    // Wraps like a 32-bit millisecond counter (after about 49.7 days).
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(elapsed / 1000000));
}

std::int64_t QueryPerformanceCounter()
{
    Epoch();
    return MonotonicNanoseconds();
}

std::int64_t QueryPerformanceFrequency()
{
    return 1000000000LL;
}

} // namespace platform::win32
