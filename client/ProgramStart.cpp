/*
 * Measures elapsed time on the steady clock from a time point set during static initialisation, so
 * the result never goes backwards.
 */
#include "client/ProgramStart.h"

#include <chrono>

namespace korvanth::client {

namespace {

const std::chrono::steady_clock::time_point g_programStart = std::chrono::steady_clock::now();

} // namespace

std::int64_t MillisecondsSinceProgramStart()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_programStart)
        .count();
}

} // namespace korvanth::client
