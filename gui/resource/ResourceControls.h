#pragma once
// Finding a control of a resource dialog by its window name. Resource
// dialogs share names ("m_txt_message" is in the new-version notice and in
// the accept dialog of file offers), so a lookup is always made below one
// dialog, never among all windows; a dying control (one renamed
// "[-destroyed-]") is not found.

#include <string>

#include "gui/platform/WindowLookup.h"

class wxWindow;

namespace korvanth::gui {

// The control named `name` below `dialog` when it is a `Control` (wxTextCtrl,
// wxChoice, wxCheckBox, ...); null when there is none, when the first window
// of that name is of another class, or for a null dialog.
template <typename Control>
Control* FindResourceControl(wxWindow* dialog, const std::string& name)
{
    if (dialog == nullptr)
        return nullptr;
    return dynamic_cast<Control*>(FindLiveWindowByName(name, dialog));
}

} // namespace korvanth::gui
