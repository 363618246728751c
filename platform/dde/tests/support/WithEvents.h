#pragma once
// The link's messages arrive as toolkit events, so a test waiting for one
// runs the events between looks at its predicate:
//
//     ASSERT_TRUE(WaitUntil(WithEvents([&] { return link.IsAssistantReady(); }), "the assistant is ready"));

#include "platform/dde/DdeLink.h"

#include <chrono>
#include <functional>
#include <utility>

namespace platform::dde::test {

// The predicate, looked at while the toolkit's events run for a short slice.
inline std::function<bool()> WithEvents(std::function<bool()> predicate)
{
    return [predicate = std::move(predicate)] { return PumpEventsUntil(predicate, std::chrono::milliseconds(20)); };
}

} // namespace platform::dde::test
