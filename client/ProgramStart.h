#pragma once
// The time the program started, taken while the client library's statics
// are initialised (before main), for the start-up time line.

#include <cstdint>

namespace korvanth::client {

std::int64_t MillisecondsSinceProgramStart();

} // namespace korvanth::client
