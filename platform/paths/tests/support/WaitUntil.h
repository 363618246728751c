#pragma once
// The one wait of the tests: every test that waits for an event (a thread's
// work, a message on a socket, another process, the toolkit's events) looks
// at a predicate until it holds, within one bound.
//
//     ASSERT_TRUE(WaitUntil([&] { return sink.Frames() >= 300; }, "the player takes 300 frames"));
//
// A wait that must run something between looks (reading a pipe, pumping the
// toolkit's events) does it inside its predicate.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace platform::paths::test {

// How long a wait gives its event. The tests share the machine with every
// other test and run under sanitizers, so the bound is generous; a wait ends
// as soon as its event is seen, so it costs nothing when things work. APIs
// that take a time-out of their own get this bound too.
inline constexpr std::chrono::seconds WaitBound{60};

// WaitBound in seconds, for APIs that take a time-out as a number.
inline constexpr double WaitBoundSeconds = static_cast<double>(WaitBound.count());

// Looks at predicate until it holds or bound has passed, pausing briefly
// between looks. Fails naming what was awaited.
::testing::AssertionResult WaitUntil(const std::function<bool()>& predicate, const std::string& what,
                                     std::chrono::milliseconds bound = WaitBound);

} // namespace platform::paths::test
