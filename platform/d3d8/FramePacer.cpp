#include "platform/d3d8/FramePacer.h"

namespace d3d8::detail {

FramePacer::FramePacer(SleepUntil sleepUntil) : m_sleepUntil(std::move(sleepUntil))
{
    SetRefreshRate(0);
}

void FramePacer::SetRefreshRate(int perSecond)
{
    if (perSecond <= 0)
        perSecond = DefaultRefreshRate;
    m_period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / perSecond));
}

void FramePacer::WaitForRefresh(Clock::time_point now)
{
    // The beat keeps its own times, so that the time a frame takes to be
    // drawn lies inside its refresh period instead of adding to it.
    if (!m_beating || now - m_next > m_period) {
        m_next = now;
        m_beating = true;
    } else if (m_next > now) {
        m_sleepUntil(m_next);
    }
    m_next += m_period;
}

} // namespace d3d8::detail
