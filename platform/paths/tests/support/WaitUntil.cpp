/*
 * Polls a predicate on the steady clock every millisecond until it holds or the deadline passes,
 * returning a gtest result whose failure names what was awaited.
 */
#include "platform/paths/tests/support/WaitUntil.h"

#include <thread>

namespace platform::paths::test {

::testing::AssertionResult WaitUntil(const std::function<bool()>& predicate, const std::string& what,
                                     std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (predicate())
            return ::testing::AssertionSuccess();
        // The predicate is checked before the deadline, so even a zero bound gives it one look.
        if (std::chrono::steady_clock::now() >= deadline)
            return ::testing::AssertionFailure() << "waited " << bound.count() << " ms, in vain, for: " << what;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace platform::paths::test
