// The seven resource dialogs built on the display: every control as its
// record describes it, the dialogs' sizes, colours and close box, lookups
// that stay inside one dialog, and labels that fit their boxes.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/platform/WindowLookup.h"
#include "gui/resource/DialogResources.h"
#include "gui/resource/ResourceControls.h"
#include "gui/resource/ResourceDialogBuilder.h"
#include "gui/resource/ResourceTable.h"
#include "gui/tests/support/DialogSupport.h"
#include "gui/tests/support/GuiTestSupport.h"

namespace korvanth::gui::test {

namespace {

std::string Utf8(const wxString& text)
{
    // Converts a wxString to UTF-8 so it compares directly with the std::string fields of the
    // records.
    return text.utf8_string();
}

// What the toolkit shows of a control, compared with its record.
void ExpectControlAsRecorded(wxWindow* dialog, const ControlRecord& record, const std::string& where)
{
    // The lookup is limited to this dialog, and the parent check below also rules out controls
    // nested in another window.
    wxWindow* window = FindLiveWindowByName(record.name, dialog);
    ASSERT_NE(window, nullptr) << where;
    EXPECT_EQ(window->GetParent(), dialog) << where;
    EXPECT_EQ(window->GetId(), record.id) << where;
    EXPECT_EQ(window->GetPosition(), wxPoint(record.x, record.y)) << where;
    // A choice may be higher: EveryLabelAndChoiceShowsItsTextWhole.
    EXPECT_EQ(window->GetSize().x, record.width) << where;
    // Width must match exactly. A choice may grow taller than its record to fit its font, but
    // never shrink.
    if (record.className == "wxChoice")
        EXPECT_GE(window->GetSize().y, record.height) << where;
    else
        EXPECT_EQ(window->GetSize().y, record.height) << where;

    // The style string is split into words, and has tells whether one flag name is among them.
    const std::vector<std::string> style = ResourceStyleWords(record.style);
    auto has = [&](const char* word) { return std::find(style.begin(), style.end(), word) != style.end(); };
    if (record.className == "wxStaticText") {
        auto* text = dynamic_cast<wxStaticText*>(window);
        ASSERT_NE(text, nullptr) << where;
        EXPECT_EQ(Utf8(text->GetLabel()), record.label) << where;
    } else if (record.className == "wxButton") {
        auto* button = dynamic_cast<wxButton*>(window);
        ASSERT_NE(button, nullptr) << where;
        EXPECT_EQ(Utf8(button->GetLabel()), record.label) << where;
    } else if (record.className == "wxTextCtrl") {
        auto* text = dynamic_cast<wxTextCtrl*>(window);
        ASSERT_NE(text, nullptr) << where;
        EXPECT_EQ(Utf8(text->GetValue()), record.value) << where;
        EXPECT_EQ(text->IsMultiLine(), has("wxTE_MULTILINE")) << where;
        // A text box must be read-only exactly when its style names wxTE_READONLY, and multi-line
        // and sunken only when those flags are named.
        EXPECT_EQ(!text->IsEditable(), has("wxTE_READONLY")) << where;
        EXPECT_EQ(text->HasFlag(wxBORDER_SUNKEN), has("wxSUNKEN_BORDER")) << where;
    } else if (record.className == "wxChoice") {
        auto* choice = dynamic_cast<wxChoice*>(window);
        ASSERT_NE(choice, nullptr) << where;
        std::vector<std::string> items;
        for (const wxString& item : choice->GetStrings())
            items.push_back(Utf8(item));
        EXPECT_EQ(items, record.items) << where;
    } else if (record.className == "wxCheckBox") {
        auto* box = dynamic_cast<wxCheckBox*>(window);
        ASSERT_NE(box, nullptr) << where;
        // Any nonzero state is expected to show as checked.
        EXPECT_EQ(box->GetValue(), record.state != 0) << where;
    } else if (record.className == "wxGauge") {
        auto* gauge = dynamic_cast<wxGauge*>(window);
        ASSERT_NE(gauge, nullptr) << where;
        EXPECT_EQ(gauge->GetRange(), record.gaugeRange) << where;
        EXPECT_EQ(gauge->GetValue(), record.gaugeValue) << where;
        // Every gauge is expected to be horizontal, whatever its style words.
        EXPECT_TRUE(gauge->HasFlag(wxGA_HORIZONTAL)) << where;
    } else {
        // A class this check does not handle fails the test, so an unchecked control cannot pass
        // silently.
        ADD_FAILURE() << where << ": a class the descriptions do not use";
    }

    // Every control record must carry a font, and the check stops here without one.
    ASSERT_TRUE(record.font) << where;
    const wxFont font = window->GetFont();
    EXPECT_EQ(Utf8(font.GetFaceName()), ResourceFontFace(record.font->face)) << where;
    EXPECT_EQ(font.GetPointSize(), record.font->pointSize) << where;
    // Only the words wxITALIC and wxBOLD map to italic and bold. Any other word is expected to
    // give the normal style or weight.
    EXPECT_EQ(font.GetStyle(), record.font->style == "wxITALIC" ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL) << where;
    EXPECT_EQ(font.GetWeight(), record.font->weight == "wxBOLD" ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL) << where;
    // No control is expected to be underlined.
    EXPECT_FALSE(font.GetUnderlined()) << where;
}

} // namespace

TEST(ResourceDialogs, EachDialogIsBuiltAsItsRecordDescribesIt)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    EnsureDialogResources();
    // Every dialog resource text is checked against the record that the default table holds under
    // the same name.
    for (const DialogResourceText& resource : DialogResourceTexts()) {
        const DialogRecord* record = ResourceTable::Default().Find(resource.name);
        ASSERT_NE(record, nullptr) << resource.name;
        BuiltResourceDialog dialog(resource.name);
        ASSERT_TRUE(dialog.Built()) << resource.name;
        // The dialog is shown and events are pumped before the checks, so the sizes read are those
        // of the displayed dialog.
        dialog->Show();
        Pump();

        EXPECT_EQ(Utf8(dialog->GetName()), record->name);
        EXPECT_EQ(Utf8(dialog->GetTitle()), record->title) << record->name;
        // The dialog's own id is negative, meaning the id from its record is not given to the
        // window.
        EXPECT_EQ(dialog->GetId() < 0, true) << record->name << ": the resource id goes to no window";
        EXPECT_EQ(dialog->GetClientSize(), wxSize(record->width, record->height)) << record->name;
        ASSERT_TRUE(record->background);
        EXPECT_EQ(dialog->GetBackgroundColour(),
                  wxColour(record->background->red, record->background->green, record->background->blue))
            << record->name;
        // The dialog's font face is always expected to be Arial, whatever the controls use.
        EXPECT_EQ(Utf8(dialog->GetFont().GetFaceName()), "Arial") << record->name;
        // Exactly these three dialogs have a close box; all the others must not.
        EXPECT_EQ(dialog->HasFlag(wxCLOSE_BOX), record->name == "NewVersionUpdate" ||
                                                    record->name == "SendFileDialog" ||
                                                    record->name == "FileUploadDialog")
            << record->name;
        // The number of children equals the number of records, so the builder adds no extra
        // windows.
        EXPECT_EQ(dialog->GetChildren().size(), record->controls.size()) << record->name;
        for (std::size_t i = 0; i < record->controls.size(); ++i)
            ExpectControlAsRecorded(dialog.get(), record->controls[i],
                                    record->name + " control " + record->controls[i].name);
    }
}

TEST(ResourceDialogs, ControlsAreFoundByNameWhateverTheirIds)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    // In AddBuddyDialog two text boxes share id 6008, so only their names can tell them apart.
    BuiltResourceDialog add("AddBuddyDialog");
    ASSERT_TRUE(add.Built());
    auto* name = FindResourceControl<wxTextCtrl>(add.get(), "m_txt_buddy_name");
    auto* nickname = FindResourceControl<wxTextCtrl>(add.get(), "m_txt_buddy_nickname");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(nickname, nullptr);
    EXPECT_NE(name, nickname);
    EXPECT_EQ(name->GetId(), 6008);
    EXPECT_EQ(nickname->GetId(), 6008);
    // A lookup also checks the class. A wrong class, an unknown name and a null dialog each give
    // nullptr.
    EXPECT_EQ(FindResourceControl<wxChoice>(add.get(), "m_txt_buddy_name"), nullptr) << "another class";
    EXPECT_EQ(FindResourceControl<wxTextCtrl>(add.get(), "m_no_such_control"), nullptr);
    EXPECT_EQ(FindResourceControl<wxTextCtrl>(nullptr, "m_txt_buddy_name"), nullptr);

    BuiltResourceDialog send("SendFileDialog");
    ASSERT_TRUE(send.Built());
    // In SendFileDialog a text box and a choice share id 6003.
    auto* message = FindResourceControl<wxTextCtrl>(send.get(), "m_txt_send_msg");
    auto* buddies = FindResourceControl<wxChoice>(send.get(), "m_cho_buddies");
    ASSERT_NE(message, nullptr);
    ASSERT_NE(buddies, nullptr);
    EXPECT_EQ(message->GetId(), 6003);
    EXPECT_EQ(buddies->GetId(), 6003);

    // The notice and its download button share 6030; the button's click
    // reaches the dialog with that id.
    BuiltResourceDialog notice("NewVersionUpdate");
    ASSERT_TRUE(notice.Built());
    std::vector<int> clicks;
    // Clicks bound on the dialog itself are recorded with the id of each button pressed.
    notice->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) { clicks.push_back(event.GetId()); });
    ASSERT_TRUE(PressButton(notice.get(), "m_btn_download"));
    ASSERT_TRUE(PressButton(notice.get(), "m_btn_skip"));
    // Download reports 6030 and skip reports 6037, in the order they were pressed.
    EXPECT_EQ(clicks, (std::vector<int>{6030, 6037}));
}

TEST(ResourceDialogs, LookupsStayInsideTheirOwnDialog)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    // The version notice is open when a file offer's dialog is built.
    BuiltResourceDialog notice("NewVersionUpdate");
    ASSERT_TRUE(notice.Built());
    notice->Show();
    auto* noticeText = FindResourceControl<wxTextCtrl>(notice.get(), "m_txt_message");
    ASSERT_NE(noticeText, nullptr);
    // A known value is set so the end of the test can show that work on the other dialogs left it
    // alone.
    noticeText->SetValue("Version 9 is out");
    BuiltResourceDialog accept("AcceptFileDialog");
    ASSERT_TRUE(accept.Built());
    // A second dialog of the same kind checks that lookups do not cross between two dialogs built
    // from one record.
    BuiltResourceDialog second("AcceptFileDialog");
    ASSERT_TRUE(second.Built());

    auto* offerText = FindResourceControl<wxStaticText>(accept.get(), "m_txt_message");
    ASSERT_NE(offerText, nullptr);
    EXPECT_EQ(offerText->GetParent(), accept.get());
    EXPECT_EQ(FindResourceControl<wxTextCtrl>(notice.get(), "m_txt_message"), noticeText);
    // Asking the accept dialog for a text box gives nullptr, because its control of that name is a
    // static text. The search does not fall through to the notice.
    EXPECT_EQ(FindResourceControl<wxTextCtrl>(accept.get(), "m_txt_message"), nullptr)
        << "the accept dialog's control is a static text, and the notice's is never reached";
    auto* secondText = FindResourceControl<wxStaticText>(second.get(), "m_txt_message");
    ASSERT_NE(secondText, nullptr);
    EXPECT_NE(secondText, offerText);

    // Changing and then marking the offer's control as dying must affect neither the notice nor
    // the second dialog.
    offerText->SetLabel("From: bob@localhost");
    MarkDestroyed(offerText);
    EXPECT_EQ(Utf8(noticeText->GetValue()), "Version 9 is out");
    EXPECT_EQ(Utf8(noticeText->GetName()), "m_txt_message");
    // Once marked, the control is no longer returned, though it still exists.
    EXPECT_EQ(FindResourceControl<wxStaticText>(accept.get(), "m_txt_message"), nullptr) << "a dying control";
    // The second dialog's control of the same name is still found.
    EXPECT_EQ(FindResourceControl<wxStaticText>(second.get(), "m_txt_message"), secondText);
}

TEST(ResourceDialogs, EveryLabelAndChoiceShowsItsTextWhole)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    EnsureDialogResources();
    int labels = 0;
    int choices = 0;
    for (const DialogResourceText& resource : DialogResourceTexts()) {
        BuiltResourceDialog dialog(resource.name);
        ASSERT_TRUE(dialog.Built()) << resource.name;
        for (const ControlRecord& record : ResourceTable::Default().Find(resource.name)->controls) {
            const std::string where = std::string(resource.name) + " " + record.name;
            if (record.className == "wxChoice") {
                // The height the toolkit needs to draw the chosen item
                // whole in the choice's font (a lower box cuts its letters
                // at the bottom).
                auto* choice = FindResourceControl<wxChoice>(dialog.get(), record.name);
                ASSERT_NE(choice, nullptr) << where;
                // The best height the toolkit reports must fit inside the height the choice was
                // given.
                EXPECT_LE(choice->GetBestSize().y, choice->GetSize().y) << where;
                ++choices;
            }
            // Only static texts are measured, and every "m_txt_message" is skipped.
            if (record.className != "wxStaticText" || record.name == "m_txt_message")
                continue; // the accept dialog's placeholder is replaced before it shows
            auto* text = FindResourceControl<wxStaticText>(dialog.get(), record.name);
            ASSERT_NE(text, nullptr) << where;
            // The label is measured in the control's own font and must fit the box from its record
            // in both width and height.
            const wxSize extent = text->GetTextExtent(wxString::FromUTF8(record.label));
            EXPECT_LE(extent.x, record.width) << resource.name << " \"" << record.label << "\"";
            EXPECT_LE(extent.y, record.height) << resource.name << " \"" << record.label << "\"";
            ++labels;
        }
    }
    // The totals across all dialogs are 8 labels and 3 choices, so a control missing from the walk
    // fails the count.
    EXPECT_EQ(labels, 8);
    EXPECT_EQ(choices, 3);
}

TEST(ResourceDialogs, AnUnknownNameBuildsNothingAndAnUnknownClassIsSkipped)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    CapturedToolkitLog toolkitLog;
    wxDialog unknown;
    // An unknown name makes loading fail, and the dialog window is never created, so it has no
    // handle.
    EXPECT_FALSE(LoadDialogFromResource(unknown, nullptr, "NoSuchDialog"));
    EXPECT_EQ(unknown.GetHandle(), nullptr);

    ResourceTable table;
    // The table takes the text, and an empty result means it parsed. The dialog "Odd" has a
    // wxSlider, a class the builder skips, and a button.
    ASSERT_TRUE(table
                    .AddText("dialog(name = 'Odd', style = '0', title = 'Odd', id = 1, x = 0, y = 0, width = 120, "
                             "height = 80, use_system_defaults = 1, background_colour = '102030',"
                             " control = [5, wxSlider, '', '0', 'm_sld', 1, 1, 50, 20, 0, 0, 10],"
                             " control = [6, wxButton, 'OK', '0', 'm_ok', 1, 30, 50, 20, '']).")
                    .empty());
    // The dialog is allocated with new because DestroyAndWait destroys it at the end.
    auto* odd = new wxDialog();
    ASSERT_TRUE(LoadDialogFromResource(*odd, nullptr, *table.Find("Odd")));
    // The slider is skipped and its name finds nothing, while the button after it is still built.
    EXPECT_EQ(FindLiveWindowByName("m_sld", odd), nullptr);
    EXPECT_NE(FindResourceControl<wxButton>(odd, "m_ok"), nullptr);
    // With use_system_defaults set to 1, the background does not take the recorded colour 0x10,
    // 0x20, 0x30.
    EXPECT_NE(odd->GetBackgroundColour(), wxColour(0x10, 0x20, 0x30)) << "the system's colours were asked for";
    // Loading into a dialog that has already been built fails.
    EXPECT_FALSE(LoadDialogFromResource(*odd, nullptr, *table.Find("Odd"))) << "built once only";
    DestroyAndWait(odd);
}

} // namespace korvanth::gui::test
