#pragma once
// Program clocks: a millisecond clock counting from the first call in the
// process (the multimedia timer's replacement) and a 64-bit high-resolution
// counter in nanoseconds.

#include <cstdint>

namespace platform::win32 {

// Milliseconds since the first call of any clock function in this process.
std::uint32_t TimeGetTime();

// Monotonic high-resolution ticks and their frequency (1,000,000,000 per second).
std::int64_t QueryPerformanceCounter();
std::int64_t QueryPerformanceFrequency();

} // namespace platform::win32
