#pragma once
// The one timer behind every flashing button. Each tick posts a copy of the
// timer event (id 880) to every subscribed button, which handles it later
// from the event loop; the timer runs only while a button is subscribed.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <wx/event.h>
#include <wx/timer.h>

namespace korvanth::gui {

class SkinnedButton;

class ButtonFlashTimer : public wxEvtHandler {
public:
    static constexpr int TimerId = 880;
    static constexpr int DefaultInterval = 250; // milliseconds

    // The flash timer of the process, made on first use. The toolkit must be
    // running; its shutdown deletes the flash timer before the toolkit goes.
    static ButtonFlashTimer& Instance();
    // The flash timer when one exists, else null.
    static ButtonFlashTimer* Existing();
    // Deletes the flash timer (with its timer) now.
    static void Shutdown();

    // Appends a button not yet subscribed; the first one starts the timer,
    // repeating at the interval.
    void Add(SkinnedButton* button);
    // Unsubscribes the button when subscribed; the last one stops the timer.
    void Remove(SkinnedButton* button);

    bool Contains(const SkinnedButton* button) const;
    std::size_t GetCount() const { return m_buttons.size(); }
    bool IsRunning() const;
    int GetInterval() const { return m_interval; }

    // For tests: a shorter interval, used from the next start.
    void SetInterval(int milliseconds) { m_interval = milliseconds; }
    // For tests: while set, these stand in for starting and stopping the
    // real timer (both must be given; empty ones restore the real timer).
    struct TimerHooks {
        std::function<void(int interval)> start;
        std::function<void()> stop;
    };
    void SetTimerHooks(TimerHooks hooks);

private:
    ButtonFlashTimer();
    ~ButtonFlashTimer() override;

    void StartTimer();
    void StopTimer();
    void OnTick(wxTimerEvent& event);

    std::vector<SkinnedButton*> m_buttons; // subscription order, not owned
    std::unique_ptr<wxTimer> m_timer; // made at the first start
    int m_interval = DefaultInterval;
    TimerHooks m_hooks;
    bool m_hookedRunning = false;
};

} // namespace korvanth::gui
