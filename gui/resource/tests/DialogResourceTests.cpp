// The program's seven dialog descriptions against the layouts they were
// written from, field by field, the resource table's naming rules, the
// interpreter's refusals and the mapping of the old resource words.

#include "gui/resource/DialogResources.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <wx/gauge.h>
#include <wx/textctrl.h>

#include "gui/resource/ResourceDialogBuilder.h"
#include "gui/resource/ResourceInterpreter.h"
#include "gui/resource/ResourceTable.h"
#include "platform/win32/DebugOutput.h"

namespace korvanth::gui::test {

namespace {

using Words = std::vector<std::string>;

// Every dialog record carries this font, as do all controls but two.
const FontRecord Standard{8, "wxSWISS", "wxNORMAL", "wxNORMAL", false, "MS Shell Dlg"};
// Used only by the text control of FirstTimeUserDialog.
const FontRecord WelcomeFont{8, "wxSWISS", "wxNORMAL", "wxBOLD", false, "Arial"};
// Used only by the headline static text of NewVersionUpdate.
const FontRecord HeadlineFont{17, "wxSWISS", "wxITALIC", "wxBOLD", false, "Arial"};

// The FirstTimeUserDialog text control expects this as both its label and its value.
const char* const Welcome =
    "Welcome to the Korvanth Client application! Since this is the first time you have used this application you "
    "must supply a user name and password before logging into the system. Click on the \"Existing User\" to bring "
    "up the configuration window. Here you will be required to supply a valid user name and password. If you dont "
    "have a Korvanth account yet click on the \"New User\" button to get a new user name and password.";

// The expected fields of one dialog record. x and y are absent because every dialog is expected at
// 17, 20, and the style is held as the words that ResourceStyleWords gives back.
struct DialogRow {
    const char* name;
    const char* title;
    Words style;
    int id;
    int width, height;
    ColourRecord background;
};

// In the order the start-up parses them.
// clang-format off
const DialogRow Dialogs[] = {
    {"AcceptFileDialog", "Download File", {"wxRAISED_BORDER", "wxCAPTION"}, 100, 248, 175, {212, 208, 200}},
    {"SendFileDialog", "Enter a file description and click send", {"wxRAISED_BORDER", "wxCAPTION", "wxSYSTEM_MENU"},
     6002, 244, 225, {212, 208, 200}},
    {"AddBuddyDialog", "Add Buddy", {"wxSTATIC_BORDER"}, 6006, 274, 156, {212, 208, 200}},
    {"FileUploadDialog", "Uploading file..please wait", {"wxRAISED_BORDER", "wxCAPTION", "wxSYSTEM_MENU"}, 6014, 244,
     125, {212, 208, 200}},
    {"BuddyConfigDialog", "Buddy Configuration", {"wxSTATIC_BORDER"}, 6017, 246, 155, {212, 208, 200}},
    {"FirstTimeUserDialog", "First Time User", {"wxSTATIC_BORDER", "wxCAPTION"}, 6026, 251, 325, {212, 208, 200}},
    {"NewVersionUpdate", "New Version Notification", {"wxRAISED_BORDER", "wxCAPTION", "wxSYSTEM_MENU"}, 6030, 318,
     240, {213, 208, 200}},
};

// The expected fields of one control, matched by its position within its dialog rather than by id.
// state, gaugeValue and gaugeRange stay 0 except for the gauge's range of 10, and font points at
// one of the three fonts above.
struct ControlRow {
    const char* dialog;
    int id;
    const char* className;
    const char* name;
    std::string label;
    Words style;
    int x, y, width, height;
    std::string value;  // a text control's value (a bitmap name is empty)
    Words items;
    int state;
    int gaugeValue, gaugeRange;
    const FontRecord* font;
};

// Every control in its dialog's order.
const ControlRow Controls[] = {
    {"AcceptFileDialog", 102, "wxButton", "m_btn_accept", "Accept", {}, 36, 137, 75, 23, "", {}, 0, 0, 0, &Standard},
    {"AcceptFileDialog", 103, "wxButton", "m_btn_cancel", "Cancel", {}, 131, 137, 75, 23, "", {}, 0, 0, 0, &Standard},
    {"AcceptFileDialog", 6001, "wxStaticText", "m_txt_message", "Static", {}, 12, 13, 27, 13, "", {}, 0, 0, 0,
     &Standard},

    {"SendFileDialog", 6003, "wxTextCtrl", "m_txt_send_msg", "", {"wxSUNKEN_BORDER", "wxTE_MULTILINE"}, 11, 9, 223, 88,
     "", {}, 0, 0, 0, &Standard},
    {"SendFileDialog", 6004, "wxButton", "m_btn_send_file", "Select File", {}, 37, 180, 75, 23, "", {}, 0, 0, 0,
     &Standard},
    {"SendFileDialog", 6005, "wxButton", "button4", "Cancel", {}, 132, 180, 75, 23, "", {}, 0, 0, 0, &Standard},
    {"SendFileDialog", 6013, "wxStaticText", "statictext1", "Buddies:", {}, 10, 116, 41, 13, "", {}, 0, 0, 0,
     &Standard},
    {"SendFileDialog", 6003, "wxChoice", "m_cho_buddies", "", {}, 59, 111, 171, 21, "", {}, 0, 0, 0, &Standard},

    {"AddBuddyDialog", 6007, "wxStaticText", "statictext2", "Buddy Name:", {}, 27, 32, 67, 13, "", {}, 0, 0, 0,
     &Standard},
    {"AddBuddyDialog", 6008, "wxTextCtrl", "m_txt_buddy_name", "", {"wxSUNKEN_BORDER"}, 96, 29, 168, 21, "", {}, 0, 0,
     0, &Standard},
    {"AddBuddyDialog", 6009, "wxChoice", "m_cho_protocol", "", {}, 96, 81, 169, 21, "", {"AIM", "ICQ", "Korvanth"}, 0,
     0, 0, &Standard},
    {"AddBuddyDialog", 6010, "wxStaticText", "statictext5", "Protocol:", {}, 50, 86, 42, 13, "", {}, 0, 0, 0,
     &Standard},
    {"AddBuddyDialog", 6011, "wxButton", "button6", "Accept", {}, 47, 123, 75, 23, "", {}, 0, 0, 0, &Standard},
    {"AddBuddyDialog", 6012, "wxButton", "button7", "Cancel", {}, 150, 123, 75, 23, "", {}, 0, 0, 0, &Standard},
    {"AddBuddyDialog", 6039, "wxStaticText", "statictext1", "Buddy Nickname:", {}, 7, 59, 84, 13, "", {}, 0, 0, 0,
     &Standard},
    {"AddBuddyDialog", 6008, "wxTextCtrl", "m_txt_buddy_nickname", "", {"wxSUNKEN_BORDER"}, 96, 55, 169, 21, "", {},
     0, 0, 0, &Standard},

    {"FileUploadDialog", 6015, "wxButton", "m_btn_cancel", "Cancel", {}, 83, 88, 75, 23, "", {}, 0, 0, 0, &Standard},
    {"FileUploadDialog", 6016, "wxGauge", "m_gau_progress", "", {"wxGA_HORIZONTAL"}, 8, 36, 222, 30, "", {}, 0, 0, 10,
     &Standard},

    {"BuddyConfigDialog", 6018, "wxChoice", "m_cho_avatar", "", {}, 106, 85, 130, 21, "", {}, 0, 0, 0, &Standard},
    {"BuddyConfigDialog", 6019, "wxCheckBox", "m_cb_block", "", {}, 106, 59, 13, 12, "", {}, 0, 0, 0, &Standard},
    {"BuddyConfigDialog", 6020, "wxStaticText", "statictext4", "Block Messages: ", {}, 13, 58, 82, 13, "", {}, 0, 0, 0,
     &Standard},
    {"BuddyConfigDialog", 6021, "wxStaticText", "statictext1", "Buddy Avatar:", {}, 28, 88, 67, 13, "", {}, 0, 0, 0,
     &Standard},
    {"BuddyConfigDialog", 6022, "wxButton", "m_btn_accept", "Accept", {}, 36, 122, 75, 23, "", {}, 0, 0, 0, &Standard},
    {"BuddyConfigDialog", 6023, "wxButton", "m_btn_cancel", "Cancel", {}, 140, 122, 75, 23, "", {}, 0, 0, 0,
     &Standard},
    {"BuddyConfigDialog", 6024, "wxCheckBox", "m_cb_delete_buddy", "", {}, 106, 27, 13, 13, "", {}, 0, 0, 0,
     &Standard},
    {"BuddyConfigDialog", 6025, "wxStaticText", "statictext2", "Delete Buddy:", {}, 28, 26, 67, 13, "", {}, 0, 0, 0,
     &Standard},

    {"FirstTimeUserDialog", 6027, "wxTextCtrl", "m_txt_hello_message", Welcome,
     {"wxSUNKEN_BORDER", "wxTE_READONLY", "wxTE_MULTILINE"}, 7, 10, 239, 206, Welcome, {}, 0, 0, 0, &WelcomeFont},
    {"FirstTimeUserDialog", 6028, "wxButton", "m_btn_open_config", "Existing User", {}, 64, 229, 122, 22, "", {}, 0, 0,
     0, &Standard},
    {"FirstTimeUserDialog", 6029, "wxButton", "m_btn_quit", "Quit Application", {}, 64, 289, 122, 22, "", {}, 0, 0, 0,
     &Standard},
    {"FirstTimeUserDialog", 6038, "wxButton", "m_btn_register", "New User", {}, 64, 258, 122, 23, "", {}, 0, 0, 0,
     &Standard},

    {"NewVersionUpdate", 6032, "wxTextCtrl", "m_txt_message", "", {"wxSUNKEN_BORDER", "wxTE_READONLY", "wxTE_MULTILINE"},
     8, 40, 299, 131, "", {}, 0, 0, 0, &Standard},
    {"NewVersionUpdate", 6030, "wxButton", "m_btn_download", "Goto Download Page", {}, 92, 182, 118, 23, "", {}, 0, 0,
     0, &Standard},
    {"NewVersionUpdate", 6034, "wxStaticText", "statictext5", "A New Update Is Available!", {}, 12, 7, 304, 28, "", {},
     0, 0, 0, &HeadlineFont},
    {"NewVersionUpdate", 6037, "wxButton", "m_btn_skip", "Skip It", {}, 115, 212, 75, 23, "", {}, 0, 0, 0, &Standard},
};
// clang-format on

// Everything handed to the debugger output while it lives.
class CapturedDebug {
public:
    // Installs a sink that appends to text and keeps the sink it replaced. The lambda captures
    // this, so the object must stay in place while it lives.
    CapturedDebug()
    {
        m_previous = platform::win32::SetDebugSink([this](const std::string& text) { this->text += text; });
    }
    // Restores the replaced sink, so captures nested in one scope unwind in reverse order.
    ~CapturedDebug() { platform::win32::SetDebugSink(m_previous); }
    // Everything the sink received, in arrival order.
    std::string text;

private:
    platform::win32::DebugSink m_previous;
};

} // namespace

// Loads the seven texts into a private table, so the process-wide table plays no part, then checks
// every dialog row and every control row against the records.
TEST(DialogResources, TheSevenDescriptionsMatchTheirLayoutsFieldByField)
{
    ResourceTable table;
    std::vector<std::string> order;
    // DialogResourceTexts must list the dialogs in the order of the Dialogs rows.
    for (const DialogResourceText& resource : DialogResourceTexts()) {
        order.push_back(resource.name);
        // An empty vector means the text had no fault and no refused record.
        EXPECT_EQ(table.AddText(resource.text), std::vector<std::string>()) << resource.name;
    }
    std::vector<std::string> expectedOrder;
    for (const DialogRow& row : Dialogs)
        expectedOrder.push_back(row.name);
    EXPECT_EQ(order, expectedOrder);
    // Seven distinct names give seven records; a duplicate name would have replaced an earlier
    // record and lowered the count.
    ASSERT_EQ(table.Count(), 7u);

    std::map<std::string, std::size_t> controlsSeen;
    for (const DialogRow& row : Dialogs) {
        const DialogRecord* record = table.Find(row.name);
        ASSERT_NE(record, nullptr) << row.name;
        EXPECT_EQ(record->name, row.name);
        EXPECT_EQ(record->title, row.title) << row.name;
        EXPECT_EQ(ResourceStyleWords(record->style), row.style) << row.name;
        EXPECT_EQ(record->id, row.id) << row.name;
        EXPECT_EQ(record->x, 17) << row.name;
        EXPECT_EQ(record->y, 20) << row.name;
        EXPECT_EQ(record->width, row.width) << row.name;
        EXPECT_EQ(record->height, row.height) << row.name;
        EXPECT_EQ(record->background, row.background) << row.name;
        // No dialog uses dialog units or system defaults; the interpreter refuses a
        // use_dialog_units other than 0.
        EXPECT_FALSE(record->useDialogUnits) << row.name;
        EXPECT_FALSE(record->useSystemDefaults) << row.name;
        // The dialog's own font is Standard even where some of its controls use another font.
        EXPECT_EQ(record->font, Standard) << row.name;
    }
    for (const ControlRow& row : Controls) {
        const DialogRecord* record = table.Find(row.dialog);
        ASSERT_NE(record, nullptr);
        // controlsSeen counts the rows met per dialog, giving each row its index in that dialog's
        // controls: the fifth SendFileDialog row gets index 4. Matching by position is what lets
        // two controls share an id, as 6003 does in SendFileDialog.
        const std::size_t index = controlsSeen[row.dialog]++;
        // Asserted first so that controls[index] never reads past the end.
        ASSERT_LT(index, record->controls.size()) << row.dialog << " " << row.name;
        const ControlRecord& control = record->controls[index];
        // Names the dialog, the index and the control in each failure message, since names such as
        // statictext1 recur across dialogs.
        const std::string where = std::string(row.dialog) + " control " + std::to_string(index) + " " + row.name;
        EXPECT_EQ(control.id, row.id) << where;
        EXPECT_EQ(control.className, row.className) << where;
        EXPECT_EQ(control.name, row.name) << where;
        EXPECT_EQ(control.label, row.label) << where;
        EXPECT_EQ(ResourceStyleWords(control.style), row.style) << where;
        EXPECT_EQ(control.x, row.x) << where;
        EXPECT_EQ(control.y, row.y) << where;
        EXPECT_EQ(control.width, row.width) << where;
        EXPECT_EQ(control.height, row.height) << where;
        EXPECT_EQ(control.value, row.value) << where;
        EXPECT_EQ(control.items, row.items) << where;
        EXPECT_EQ(control.state, row.state) << where;
        EXPECT_EQ(control.gaugeValue, row.gaugeValue) << where;
        EXPECT_EQ(control.gaugeRange, row.gaugeRange) << where;
        // An absent font compares unequal to the expected record, so every listed control must
        // carry a font.
        EXPECT_EQ(control.font, *row.font) << where;
    }
    // The counts catch records with more controls than rows, which the per-row checks above cannot
    // see.
    for (const DialogRow& row : Dialogs)
        EXPECT_EQ(table.Find(row.name)->controls.size(), controlsSeen[row.name]) << row.name;
}

// The default table is process-wide, so it is cleared first. The check is that loading gives
// exactly seven dialogs and sends nothing to the debugger output.
TEST(DialogResources, LoadingFillsTheDefaultTableQuietly)
{
    CapturedDebug debug;
    ResourceTable::Default().Clear();
    EXPECT_TRUE(LoadDialogResources());
    EXPECT_EQ(ResourceTable::Default().Count(), 7u);
    EXPECT_EQ(debug.text, "");
}

// Names are matched exactly, case included: "one" is not "One". The second text replaces the whole
// record of One, title and width alike, and leaves Two as it was.
TEST(ResourceTable, ADialogOfAKnownNameReplacesItAndUnknownNamesAreNotFound)
{
    ResourceTable table;
    EXPECT_TRUE(table
                    .AddText("dialog(name = 'One', style = '0', title = 'First', id = 1, x = 0, y = 0, "
                             "width = 10, height = 10). dialog(name = 'Two', style = '0', title = 'Second', "
                             "id = 2, x = 0, y = 0, width = 10, height = 10).")
                    .empty());
    EXPECT_TRUE(table
                    .AddText("dialog(name = 'One', style = 'wxCAPTION', title = 'Again', id = 3, x = 1, y = 2, "
                             "width = 30, height = 40).")
                    .empty());
    // Three dialogs were added across two texts, but One was replaced, leaving two.
    ASSERT_EQ(table.Count(), 2u);
    ASSERT_NE(table.Find("One"), nullptr);
    EXPECT_EQ(table.Find("One")->title, "Again");
    EXPECT_EQ(table.Find("One")->width, 30);
    EXPECT_EQ(table.Find("Two")->title, "Second");
    EXPECT_EQ(table.Find("one"), nullptr);
    EXPECT_EQ(table.Find("Three"), nullptr);
    table.Remove("Two");
    EXPECT_EQ(table.Find("Two"), nullptr);
}

TEST(ResourceTable, AFaultKeepsTheDialogsBeforeItAndRefusedRecordsAreNamed)
{
    const std::string good = "dialog(name = 'Good', style = '0', title = 'G', id = 1, x = 0, y = 0, width = 10, "
                             "height = 10).\n";
    ResourceTable table;
    const std::vector<std::string> problems =
        table.AddText(good + "dialog(name = 'Half', title = 'H', id = 2, x = 0, y = 0, width = 10, height = 10).\n" +
                      "dialog(name = 'Broken', title = 'unterminated).");
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], "dialog 'Half' at line 2, column 1 refused: 'style' is missing");
    EXPECT_EQ(problems[1], "line 3, column 33: unterminated string");
    EXPECT_NE(table.Find("Good"), nullptr);
    EXPECT_EQ(table.Find("Half"), nullptr);
    EXPECT_EQ(table.Count(), 1u);
}

// Every case must parse into exactly one clause, so each refusal checked comes from
// InterpretDialog and not from the parser. problem is matched as a substring of the message.
TEST(ResourceInterpreter, RefusesIncompleteAndIllFormedRecordsAsAWhole)
{
    const std::string head = "dialog(name = 'D', style = '0', title = 'T', id = 1, x = 17, y = 20, width = 100, "
                             "height = 50";
    const std::string font = "[8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']";
    // head stops before the clause's ')', so each case can append attributes. "second control bad"
    // shows one bad control refusing the whole dialog, and the last two cases show an unknown
    // control class and an integer style being accepted.
    const struct {
        const char* what;
        std::string text;
        const char* problem; // a part of the message; "" when the record is accepted
    } cases[] = {
        {"complete", head + ").", ""},
        {"not a dialog", "menu(name = 'M').", "a clause 'menu' is not a dialog"},
        {"no width", "dialog(name = 'D', style = '0', title = 'T', id = 1, x = 0, y = 0, height = 5).",
         "'width' is missing"},
        {"no name", "dialog(style = '0', title = 'T', id = 1, x = 0, y = 0, width = 5, height = 5).",
         "'name' is missing"},
        {"width as a string",
         "dialog(name = 'D', style = '0', title = 'T', id = 1, x = 0, y = 0, width = '5', "
         "height = 5).",
         "width must be an integer"},
        {"dialog units", head + ", use_dialog_units = 1).", "use_dialog_units must be 0"},
        {"bad colour", head + ", background_colour = 'D4D0C').", "is not RRGGBB"},
        {"bad colour digit", head + ", background_colour = 'D4D0CG').", "is not RRGGBB"},
        {"short font", head + ", font = [8, 'wxSWISS']).", "font must be a list"},
        {"font size zero", head + ", font = [0, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'Arial']).", "out of range"},
        {"name given twice", head + ", name = 'E').", "'name' is given twice"},
        {"short control", head + ", control = [1, wxButton, 'OK', '0', 'b', 1, 2, 3]).", "control 1 has 8 values"},
        {"text control without value", head + ", control = [1, wxTextCtrl, '', '0', 't', 1, 2, 3, 4]).",
         "has no value"},
        {"choice without items", head + ", control = [1, wxChoice, '', '0', 'c', 1, 2, 3, 4, " + font + "]).",
         // the font list is taken as the item list, and a number is not an item
         "item must be a string"},
        {"gauge without range", head + ", control = [1, wxGauge, '', '0', 'g', 1, 2, 3, 4, 0]).",
         "needs a value and a range"},
        {"check box state as a string", head + ", control = [1, wxCheckBox, '', '0', 'c', 1, 2, 3, 4, '0']).",
         "state must be an integer"},
        {"second control bad", head + ", control = [1, wxButton, 'OK', '0', 'b', 1, 2, 3, 4, ''], control = [2]).",
         "control 2 has 1 values"},
        {"negative size", head + ", control = [1, wxButton, 'OK', '0', 'b', 1, 2, -5, 4, '']).",
         "width -5 is out of range"},
        {"unknown class kept", head + ", control = [1, wxSlider, 'x', '0', 's', 1, 2, 3, 4, 5, 0, 10, " + font + "]).",
         ""},
        {"button without bitmap name, integer style",
         head + ", control = [1, wxButton, 'OK', 0, 'b', 1, 2, 3, 4, " + font + "]).", ""},
    };
    for (const auto& c : cases) {
        const ParsedResourceText parsed = ParseResourceText(c.text);
        // The streamed message is built only when the assertion fails, that is when error holds a
        // value, so the dereference is reached only then.
        ASSERT_FALSE(parsed.error) << c.what << ": " << parsed.error->Describe();
        ASSERT_EQ(parsed.clauses.size(), 1u) << c.what;
        const InterpretedDialog dialog = InterpretDialog(parsed.clauses[0]);
        // An empty problem means the record must be accepted; the message is streamed in case it
        // was refused.
        if (std::string(c.problem).empty()) {
            EXPECT_TRUE(dialog.record) << c.what << ": " << dialog.problem;
        } else {
            EXPECT_FALSE(dialog.record) << c.what;
            EXPECT_NE(dialog.problem.find(c.problem), std::string::npos) << c.what << ": " << dialog.problem;
        }
    }
}

// Control 1 carries two trailing lists, and the last one is its font: 12-point Courier is kept,
// the first list is dropped, and underline 1 is read as true. Control 2 has no list and so no
// font. Control 3's first list becomes its items, the double-quoted "b" included, and its
// five-value font list leaves the face empty.
TEST(ResourceInterpreter, TakesTheLastListOfAControlAsItsFont)
{
    const ParsedResourceText parsed = ParseResourceText(
        "dialog(name = 'D', style = '0', title = 'T', id = 1, x = 0, y = 0, width = 9, height = 9,"
        " control = [1, wxButton, 'OK', '0', 'b', 1, 2, 3, 4, '', [10, 'wxROMAN', 'wxNORMAL', 'wxNORMAL', 0, 'Skip'],"
        "   [12, 'wxMODERN', 'wxSLANT', 'wxLIGHT', 1, 'Courier']],"
        " control = [2, wxStaticText, 'L', '0', 's', 1, 2, 3, 4, ''],"
        " control = [3, wxChoice, '', '0', 'c', 1, 2, 3, 4, ['a', \"b\"], [9, 'wxSWISS', 'wxNORMAL', 'wxBOLD', 0]]).");
    ASSERT_FALSE(parsed.error);
    const InterpretedDialog dialog = InterpretDialog(parsed.clauses.at(0));
    ASSERT_TRUE(dialog.record) << dialog.problem;
    const std::vector<ControlRecord>& controls = dialog.record->controls;
    ASSERT_EQ(controls.size(), 3u);
    EXPECT_EQ(controls[0].font, (FontRecord{12, "wxMODERN", "wxSLANT", "wxLIGHT", true, "Courier"}));
    EXPECT_FALSE(controls[1].font);
    EXPECT_EQ(controls[2].items, (Words{"a", "b"}));
    EXPECT_EQ(controls[2].font, (FontRecord{9, "wxSWISS", "wxNORMAL", "wxBOLD", false, ""}));
}

// Style texts split at '|' and at spaces into words, and the words map to toolkit flags. "0" and
// "" give none, wxSUNKEN_BORDER gives wxBORDER_SUNKEN, and wxRAISED_BORDER gives no bit. An
// unknown word is kept among the words but adds no flag. The flags can also hold a bit that no
// word names: the three-word dialog style yields wxCLOSE_BOX as well.
TEST(ResourceWords, StylesAndFontsReadAsThisToolkitDrawsThem)
{
    const struct {
        const char* style;
        Words words;
        long flags;
    } styles[] = {
        {"0", {}, 0},
        {"", {}, 0},
        {"wxRAISED_BORDER | wxCAPTION | wxSYSTEM_MENU",
         {"wxRAISED_BORDER", "wxCAPTION", "wxSYSTEM_MENU"},
         wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX},
        {"wxSUNKEN_BORDER|wxTE_READONLY  wxTE_MULTILINE",
         {"wxSUNKEN_BORDER", "wxTE_READONLY", "wxTE_MULTILINE"},
         wxBORDER_SUNKEN | wxTE_READONLY | wxTE_MULTILINE},
        {"wxSTATIC_BORDER", {"wxSTATIC_BORDER"}, wxSTATIC_BORDER},
        {"wxRAISED_BORDER", {"wxRAISED_BORDER"}, 0},
        {"wxGA_HORIZONTAL", {"wxGA_HORIZONTAL"}, wxGA_HORIZONTAL},
        {"wxCAPTION | wxNO_SUCH_FLAG", {"wxCAPTION", "wxNO_SUCH_FLAG"}, wxCAPTION},
    };
    // Captures from here so that the unknown word's message is seen.
    CapturedDebug debug;
    for (const auto& s : styles) {
        EXPECT_EQ(ResourceStyleWords(s.style), s.words) << s.style;
        EXPECT_EQ(ResourceStyleFlags(s.style), s.flags) << s.style;
    }
    // An unknown word is logged once, however often it is met.
    EXPECT_EQ(debug.text, "Dialog resource: unknown style flag \"wxNO_SUCH_FLAG\" ignored\n");
    ResourceStyleFlags("wxNO_SUCH_FLAG");
    EXPECT_EQ(debug.text, "Dialog resource: unknown style flag \"wxNO_SUCH_FLAG\" ignored\n");

    // Only "MS Shell Dlg" is changed, to Arial; other faces, the empty one included, pass through.
    EXPECT_EQ(ResourceFontFace("MS Shell Dlg"), "Arial");
    EXPECT_EQ(ResourceFontFace("Arial"), "Arial");
    EXPECT_EQ(ResourceFontFace("Courier New"), "Courier New");
    EXPECT_EQ(ResourceFontFace(""), "");

    // Family, style and weight words map to the toolkit's enumerations, the point size and
    // underline pass as given, and the face goes through ResourceFontFace, so Standard's MS Shell
    // Dlg comes out as Arial.
    const struct {
        FontRecord font;
        wxFontFamily family;
        wxFontStyle style;
        int weight;
        bool underlined;
        const char* face;
    } fonts[] = {
        {Standard, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Arial"},
        {HeadlineFont, wxFONTFAMILY_SWISS, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_BOLD, false, "Arial"},
        {{10, "wxMODERN", "wxSLANT", "wxLIGHT", true, "Courier"},
         wxFONTFAMILY_MODERN,
         wxFONTSTYLE_SLANT,
         wxFONTWEIGHT_LIGHT,
         true,
         "Courier"},
        {{10, "wxROMAN", "wxNORMAL", "wxNORMAL", false, ""},
         wxFONTFAMILY_ROMAN,
         wxFONTSTYLE_NORMAL,
         wxFONTWEIGHT_NORMAL,
         false,
         ""},
        {{10, "wxDECORATIVE", "wxNORMAL", "wxNORMAL", false, ""},
         wxFONTFAMILY_DECORATIVE,
         wxFONTSTYLE_NORMAL,
         wxFONTWEIGHT_NORMAL,
         false,
         ""},
        {{10, "wxSCRIPT", "wxNORMAL", "wxNORMAL", false, ""},
         wxFONTFAMILY_SCRIPT,
         wxFONTSTYLE_NORMAL,
         wxFONTWEIGHT_NORMAL,
         false,
         ""},
        {{10, "wxDEFAULT", "wxNORMAL", "wxNORMAL", false, ""},
         wxFONTFAMILY_DEFAULT,
         wxFONTSTYLE_NORMAL,
         wxFONTWEIGHT_NORMAL,
         false,
         ""},
    };
    for (const auto& f : fonts) {
        const wxFontInfo info = ResourceFontInfo(f.font);
        EXPECT_EQ(info.GetPointSize(), f.font.pointSize);
        // The font words are streamed on failure because the enumeration values alone do not show
        // which word was read.
        EXPECT_EQ(info.GetFamily(), f.family) << f.font.family;
        EXPECT_EQ(info.GetStyle(), f.style) << f.font.style;
        // The weight is read back as its number, so the wxFONTWEIGHT values on the rows are
        // compared as integers.
        EXPECT_EQ(info.GetNumericWeight(), f.weight) << f.font.weight;
        EXPECT_EQ(info.IsUnderlined(), f.underlined);
        // Converted to UTF-8 to compare with the expected face text.
        EXPECT_EQ(info.GetFaceName().utf8_string(), f.face);
    }
}

} // namespace korvanth::gui::test
