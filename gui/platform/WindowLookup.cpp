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
    return window->GetName().utf8_string() == DestroyedWindowName;
}

wxWindow* FindBelow(wxWindow* parent, const wxString& name)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (IsDying(child))
            continue;
        if (child->GetName() == name)
            return child;
        if (wxWindow* found = FindBelow(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

wxWindow* FindLiveWindowByName(const std::string& name, wxWindow* scope)
{
    const wxString wanted = wxString::FromUTF8(name);
    if (scope != nullptr)
        return IsDying(scope) ? nullptr : FindBelow(scope, wanted);
    for (wxWindow* top : wxTopLevelWindows) {
        if (IsDying(top))
            continue;
        if (top->GetName() == wanted)
            return top;
        if (wxWindow* found = FindBelow(top, wanted))
            return found;
    }
    return nullptr;
}

void MarkDestroyed(wxWindow* window)
{
    if (window == nullptr)
        return;
    const wxString destroyed = wxString::FromUTF8(DestroyedWindowName);
    window->SetName(destroyed);
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(window))
        top->SetTitle(destroyed);
    else
        window->SetLabel(destroyed);
}

} // namespace korvanth::gui
