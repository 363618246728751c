/*
 * Support for dialog tests: loads the dialog resources once, builds a dialog from a resource, runs
 * steps once a named dialog is modal, and drives buttons, check boxes and Escape by sending their
 * events straight to the control's handler instead of using the pointer.
 */
#include "gui/tests/support/DialogSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>

#include "gui/platform/WindowLookup.h"
#include "gui/resource/DialogResources.h"
#include "gui/resource/ResourceControls.h"
#include "gui/resource/ResourceDialogBuilder.h"
#include "gui/resource/ResourceTable.h"
#include "gui/tests/support/GuiTestSupport.h"

namespace korvanth::gui::test {

namespace {

void CheckWhenModal(const std::string& name, std::function<void(wxDialog&)> steps)
{
    // Until a dialog with that name exists and is modal, the check queues itself again with
    // CallAfter, so the steps run inside the dialog's modal loop.
    auto* dialog = dynamic_cast<wxDialog*>(FindLiveWindowByName(name));
    if (dialog == nullptr || !dialog->IsModal()) {
        // Name and steps are copied into the closure because it runs after this call has returned.
        wxTheApp->CallAfter([name, steps] { CheckWhenModal(name, steps); });
        return;
    }
    steps(*dialog);
}

} // namespace

void EnsureDialogResources()
{
    for (const DialogResourceText& resource : DialogResourceTexts()) {
        if (ResourceTable::Default().Find(resource.name) == nullptr) {
            // A single missing resource triggers one full load, and the loop stops there.
            EXPECT_TRUE(LoadDialogResources());
            return;
        }
    }
}

BuiltResourceDialog::BuiltResourceDialog(const std::string& name)
{
    EnsureDialogResources();
    auto* dialog = new wxDialog();
    m_dialog = dialog;
    m_built = LoadDialogFromResource(*dialog, nullptr, name);
    if (!m_built) {
        // On a failed build the reference is released before the dialog is deleted, so the
        // destructor finds no dialog to destroy.
        m_dialog.Release();
        delete dialog;
    }
}

BuiltResourceDialog::~BuiltResourceDialog()
{
    DestroyAndWait(m_dialog.get());
}

void WhenModal(const std::string& name, std::function<void(wxDialog&)> steps)
{
    // The first check is queued rather than run now, so the caller can then enter ShowModal and
    // the check fires from inside that loop.
    wxTheApp->CallAfter([name, steps = std::move(steps)] { CheckWhenModal(name, steps); });
}

bool PressButton(wxWindow* dialog, const std::string& name)
{
    auto* button = FindResourceControl<wxButton>(dialog, name);
    if (button == nullptr)
        return false;
    // The event is handled synchronously, so the button's handler has finished before this
    // returns.
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    return true;
}

void PressEscape(wxWindow& dialog)
{
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(&dialog);
    dialog.GetEventHandler()->ProcessEvent(escape);
}

bool ClickCheckBox(wxWindow* dialog, const std::string& name, bool checked)
{
    auto* box = FindResourceControl<wxCheckBox>(dialog, name);
    if (box == nullptr)
        return false;
    // SetValue sends no event of its own, so the state is set first and the checkbox event
    // follows, carrying the same value.
    box->SetValue(checked);
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetEventObject(box);
    click.SetInt(checked ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(click);
    return true;
}

} // namespace korvanth::gui::test
