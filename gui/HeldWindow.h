#pragma once
// A window that an object keeps and may delete, without ever deleting it
// twice. Child windows are also deleted by the toolkit with their parent (the
// host frame may go first, at an abnormal exit or in a test): the holder
// watches the window and forgets it once it is gone. A skinned control whose
// picture could not be loaded never became its parent's child; the holder
// owns such a control and deletes it with itself.

#include <memory>

#include <wx/weakref.h>
#include <wx/window.h>

namespace korvanth::gui {

template <typename Window>
class HeldWindow {
public:
    HeldWindow() = default;
    explicit HeldWindow(Window* window) { Hold(window); }
    HeldWindow(HeldWindow&&) noexcept = default;
    HeldWindow& operator=(HeldWindow&&) noexcept = default;
    // A window with a parent is left to it; one without is deleted.
    ~HeldWindow() = default;

    // Keeps a window just made (a window without a parent becomes the
    // holder's); a window held before is let go as the destructor does.
    void Hold(Window* window)
    {
        m_orphan.reset();
        m_window = window;
        if (window != nullptr && window->GetParent() == nullptr)
            m_orphan.reset(window);
    }

    // The window while it exists, else null.
    Window* Get() const { return m_window.get(); }
    Window* operator->() const { return m_window.get(); }
    explicit operator bool() const { return m_window.get() != nullptr; }

    // Deletes the window now when it still exists.
    void Delete()
    {
        if (m_orphan) {
            m_orphan.reset();
        } else if (Window* window = m_window.get()) {
            window->Destroy();
        }
        m_window = nullptr;
    }

private:
    wxWeakRef<Window> m_window;
    std::unique_ptr<Window> m_orphan; // destroyed first: the watch above sees it go
};

} // namespace korvanth::gui
