#pragma once
// Resource dialogs in the GUI tests: one built modeless for a case, and the
// steps a case schedules for a dialog that will run modally (the code under
// test makes it and calls ShowModal, so the case acts from inside the modal
// loop).

#include <functional>
#include <string>

#include <wx/dialog.h>
#include <wx/weakref.h>

namespace korvanth::gui::test {

// The dialog `name` of the default resource table, built without a parent
// (the seven descriptions are loaded first when the table lacks them), not
// shown; destroyed when the holder goes.
class BuiltResourceDialog {
public:
    explicit BuiltResourceDialog(const std::string& name);
    ~BuiltResourceDialog();
    BuiltResourceDialog(const BuiltResourceDialog&) = delete;
    BuiltResourceDialog& operator=(const BuiltResourceDialog&) = delete;

    bool Built() const { return m_built; }
    wxDialog* get() const { return m_dialog.get(); }
    wxDialog* operator->() const { return m_dialog.get(); }

private:
    wxWeakRef<wxDialog> m_dialog;
    bool m_built = false;
};

// Loads the seven descriptions into the default table unless it holds them.
void EnsureDialogResources();

// Runs `steps` on the dialog named `name` once it is shown modally (checked
// at each round of the event loop, so the call may come before ShowModal).
void WhenModal(const std::string& name, std::function<void(wxDialog&)> steps);

// A click on the control named `name` below `dialog` as its button would
// send it: a wxEVT_BUTTON with the button's id, processed by the button so
// that it travels up to the dialog. False when there is no such button.
bool PressButton(wxWindow* dialog, const std::string& name);

// Escape pressed in `dialog`, as the toolkit hands a key to the top-level
// window first (wxEVT_CHAR_HOOK).
void PressEscape(wxWindow& dialog);

// The same for a check box: its state set, then a wxEVT_CHECKBOX.
bool ClickCheckBox(wxWindow* dialog, const std::string& name, bool checked);

} // namespace korvanth::gui::test
