/*
 * Keeps one process-wide event handler that drives all button flashing from a single repeating
 * wxTimer. Add and Remove keep a list of subscribed buttons: the timer starts when the list goes
 * from empty to one button and is stopped whenever a removal leaves it empty. Each tick queues a
 * copy of the timer event to every subscribed button's handler. Test hooks can stand in for
 * starting and stopping the real timer, and a wxModule deletes the instance at toolkit shutdown.
 */
#include "gui/ButtonFlashTimer.h"

#include <algorithm>
#include <utility>

#include <wx/module.h>

#include "gui/SkinnedButton.h"

namespace korvanth::gui {

namespace {

// Null until Instance first runs and again after Shutdown; a later Instance call makes a new one.
ButtonFlashTimer* g_instance = nullptr;

} // namespace

ButtonFlashTimer& ButtonFlashTimer::Instance()
{
    if (g_instance == nullptr)
        g_instance = new ButtonFlashTimer;
    return *g_instance;
}

ButtonFlashTimer* ButtonFlashTimer::Existing()
{
    return g_instance;
}

void ButtonFlashTimer::Shutdown()
{
    delete std::exchange(g_instance, nullptr);
}

ButtonFlashTimer::ButtonFlashTimer()
{
    // The wxTimer is later made with this handler as owner and id TimerId, so its ticks arrive
    // here.
    Bind(wxEVT_TIMER, &ButtonFlashTimer::OnTick, this, TimerId);
}

ButtonFlashTimer::~ButtonFlashTimer()
{
    if (m_timer)
        m_timer->Stop();
}

void ButtonFlashTimer::Add(SkinnedButton* button)
{
    // Null and already subscribed buttons are ignored, so each button gets at most one event per
    // tick.
    if (button == nullptr || Contains(button))
        return;
    const bool wasEmpty = m_buttons.empty();
    m_buttons.push_back(button);
    if (wasEmpty)
        StartTimer();
}

void ButtonFlashTimer::Remove(SkinnedButton* button)
{
    m_buttons.erase(std::remove(m_buttons.begin(), m_buttons.end(), button), m_buttons.end());
    if (m_buttons.empty())
        StopTimer();
}

bool ButtonFlashTimer::Contains(const SkinnedButton* button) const
{
    return std::find(m_buttons.begin(), m_buttons.end(), button) != m_buttons.end();
}

bool ButtonFlashTimer::IsRunning() const
{
    if (m_hooks.start)
        return m_hookedRunning;
    return m_timer && m_timer->IsRunning();
}

void ButtonFlashTimer::SetTimerHooks(TimerHooks hooks)
{
    // A half-given pair falls back to the real timer.
    if (!hooks.start || !hooks.stop)
        hooks = {};
    m_hooks = std::move(hooks);
    // Only the hooked flag is reset; a real timer already running is left as it is.
    m_hookedRunning = false;
}

void ButtonFlashTimer::StartTimer()
{
    if (m_hooks.start) {
        m_hookedRunning = true;
        m_hooks.start(m_interval);
        return;
    }
    if (!m_timer)
        m_timer = std::make_unique<wxTimer>(this, TimerId);
    m_timer->Start(m_interval, wxTIMER_CONTINUOUS);
}

void ButtonFlashTimer::StopTimer()
{
    if (m_hooks.stop) {
        // A stop hook is called only after a hooked start, never twice in a row.
        if (m_hookedRunning) {
            m_hookedRunning = false;
            m_hooks.stop();
        }
        return;
    }
    if (m_timer)
        m_timer->Stop();
}

void ButtonFlashTimer::OnTick(wxTimerEvent& event)
{
    // Posted, never called: a button that stops flashing unsubscribes while
    // this list is not being walked.
    for (SkinnedButton* button : m_buttons)
        button->GetEventHandler()->QueueEvent(event.Clone());
}

// Deletes the flash timer at the toolkit's shutdown, while timers still work.
class ButtonFlashTimerModule : public wxModule {
public:
    bool OnInit() override { return true; }
    // Runs at toolkit exit, while timers can still be stopped.
    void OnExit() override { ButtonFlashTimer::Shutdown(); }

private:
    wxDECLARE_DYNAMIC_CLASS(ButtonFlashTimerModule);
};

wxIMPLEMENT_DYNAMIC_CLASS(ButtonFlashTimerModule, wxModule);

} // namespace korvanth::gui
