#pragma once
// Holds the frames shown in a window to the display's refresh, as a
// display's presentation does: a frame is shown at the refresh after the
// frame before it, no sooner. A frame that comes later than that is shown
// at once and starts the beat again from its own time (late frames are not
// made up by a burst of frames). Not for use outside platform/d3d8.

#include <chrono>
#include <functional>

namespace d3d8::detail {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    // Waits until the given time.
    using SleepUntil = std::function<void(Clock::time_point)>;

    // The refresh rate used where the display does not say its own.
    static constexpr int DefaultRefreshRate = 60;

    explicit FramePacer(SleepUntil sleepUntil);

    // The display's refresh rate in frames per second; 0 or less (unknown)
    // is DefaultRefreshRate.
    void SetRefreshRate(int perSecond);
    Clock::duration GetRefreshPeriod() const { return m_period; }

    // A frame is about to be shown, at `now`: waits until its refresh.
    void WaitForRefresh(Clock::time_point now);

private:
    SleepUntil m_sleepUntil;
    Clock::duration m_period;
    Clock::time_point m_next{}; // the refresh of the next frame
    bool m_beating = false;
};

} // namespace d3d8::detail
