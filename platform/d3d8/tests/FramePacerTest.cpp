// The beat of the frames shown in a window: when each frame of a run of
// frames is shown, on a clock that moves only by the drawing and the waits.

#include "platform/d3d8/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using d3d8::detail::FramePacer;
using Milliseconds = std::chrono::duration<double, std::milli>;

// Frames drawn one after the other, each taking its drawing time before it
// is shown; the times they are shown at, in milliseconds from the start.
std::vector<double> ShownAt(int refreshRate, const std::vector<double>& drawing)
{
    FramePacer::Clock::time_point now{};
    const FramePacer::Clock::time_point start = now;
    FramePacer pacer([&](FramePacer::Clock::time_point until) {
        EXPECT_GT(until, now) << "a wait into the past";
        now = until;
    });
    pacer.SetRefreshRate(refreshRate);
    std::vector<double> shown;
    for (double milliseconds : drawing) {
        now += std::chrono::duration_cast<FramePacer::Clock::duration>(Milliseconds(milliseconds));
        pacer.WaitForRefresh(now);
        shown.push_back(Milliseconds(now - start).count());
    }
    return shown;
}

TEST(FramePacer, FramesAreShownNoFasterThanTheDisplayRefreshes)
{
    const double p60 = 1000.0 / 60.0;
    const struct Case {
        const char* what;
        int refreshRate;
        std::vector<double> drawing;
        std::vector<double> shown;
    } cases[] = {
        {"quick frames wait for each refresh, the drawing inside the period",
         60,
         {2, 2, 2, 2},
         {2, 2 + p60, 2 + 2 * p60, 2 + 3 * p60}},
        {"a display that does not say refreshes 60 times a second", 0, {1, 1, 1}, {1, 1 + p60, 1 + 2 * p60}},
        {"a display of its own rate", 75, {1, 1, 1}, {1, 1 + 1000.0 / 75, 1 + 2000.0 / 75}},
        {"a frame late by less than a period is shown at once, the beat kept", 60, {1, 20, 2}, {1, 21, 1 + 2 * p60}},
        {"a frame later than a period starts the beat again, without a burst",
         60,
         {1, 50, 1, 1},
         {1, 51, 51 + p60, 51 + 2 * p60}},
    };
    for (const Case& c : cases) {
        const std::vector<double> shown = ShownAt(c.refreshRate, c.drawing);
        ASSERT_EQ(shown.size(), c.shown.size()) << c.what;
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_NEAR(shown[i], c.shown[i], 1e-3) << c.what << ", frame " << i;
    }
}

} // namespace
