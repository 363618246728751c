/*
 * Finds windows by their window name in the live window tree and lets other code hide a window
 * from these lookups by renaming it. A window counts as dying when the toolkit is deleting it, has
 * queued it for destruction, or MarkDestroyed has renamed it, and FindIn prunes such a window
 * together with its whole subtree. KeepAboveOnceShown defers a Raise until after the events queued
 * before the window appeared.
 */
#include "gui/platform/WindowLookup.h"

#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace korvanth::gui {

namespace {

bool IsDying(wxWindow* window)
{
    if (window->IsBeingDeleted())
        return true;
    if (wxTheApp != nullptr && wxTheApp->IsScheduledForDestruction(window))
        return true;
    // This catches a window marked by MarkDestroyed before the toolkit has started deleting it.
    return window->GetName().utf8_string() == DestroyedWindowName;
}

// Depth first through `windows` and their descendants, skipping dying
// windows with everything below them.
wxWindow* FindIn(const wxWindowList& windows, const wxString& name)
{
    for (wxWindow* window : windows) {
        if (IsDying(window))
            continue;
        if (window->GetName() == name)
            return window;
        if (wxWindow* found = FindIn(window->GetChildren(), name))
            return found;
    }
    return nullptr;
}

} // namespace

wxWindow* FindLiveWindowByName(const std::string& name, wxWindow* scope)
{
    const wxString wanted = wxString::FromUTF8(name);
    if (scope != nullptr)
        return IsDying(scope) ? nullptr : FindIn(scope->GetChildren(), wanted);
    return FindIn(wxTopLevelWindows, wanted);
}

void KeepAboveOnceShown(wxWindow& window)
{
    window.Bind(wxEVT_SHOW, [&window](wxShowEvent& event) {
        // Skip lets the window's other show handlers still run.
        event.Skip();
        if (event.IsShown())
            window.CallAfter([&window] { window.Raise(); });
    });
}

void MarkDestroyed(wxWindow* window)
{
    if (window == nullptr)
        return;
    const wxString destroyed = wxString::FromUTF8(DestroyedWindowName);
    window->SetName(destroyed);
    // A top-level window shows the marker in its title, any other window in its label.
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(window))
        top->SetTitle(destroyed);
    else
        window->SetLabel(destroyed);
}

} // namespace korvanth::gui
