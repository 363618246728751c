/*
 * Holds the text of seven dialog resources and adds them to the default resource table. Each
 * control lists id, class, label, style, window name, position, size, its class's own values and
 * its font, in the order of ControlRecord. DialogResourceTexts exposes the name and text pairs.
 * LoadDialogResources feeds each text to ResourceTable::Default().AddText and writes every problem
 * reported to the debug log. Nothing here checks the texts; whatever AddText reports is what a
 * caller learns.
 */
#include "gui/resource/DialogResources.h"

#include <array>
#include <ostream>

#include "client/base/DebugLog.h"
#include "gui/resource/ResourceTable.h"

namespace korvanth::gui {

namespace {

// Every dialog and most controls use the standard font: 8 points, swiss,
// normal, not underlined, face "MS Shell Dlg".

const char* const AcceptFileDialogText = R"(dialog(name = 'AcceptFileDialog',
  style = 'wxRAISED_BORDER | wxCAPTION',
  title = 'Download File',
  id = 100,
  x = 17, y = 20, width = 248, height = 175,
  background_colour = 'D4D0C8',
  use_dialog_units = 0,
  use_system_defaults = 0,
  font = [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg'],
  control = [102, wxButton, 'Accept', '0', 'm_btn_accept', 36, 137, 75, 23, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [103, wxButton, 'Cancel', '0', 'm_btn_cancel', 131, 137, 75, 23, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6001, wxStaticText, 'Static', '0', 'm_txt_message', 12, 13, 27, 13, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']]).)";

// A caption with a system menu. The text control's '' is its initial value, the buttons' '' their
// bitmap name, and the choice's [] an empty item list, so it starts without entries.
const char* const SendFileDialogText = R"(dialog(name = 'SendFileDialog',
  style = 'wxRAISED_BORDER | wxCAPTION | wxSYSTEM_MENU',
  title = 'Enter a file description and click send',
  id = 6002,
  x = 17, y = 20, width = 244, height = 225,
  background_colour = 'D4D0C8',
  use_dialog_units = 0,
  use_system_defaults = 0,
  font = [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg'],
  control = [6003, wxTextCtrl, '', 'wxSUNKEN_BORDER | wxTE_MULTILINE', 'm_txt_send_msg', 11, 9, 223, 88, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6004, wxButton, 'Select File', '0', 'm_btn_send_file', 37, 180, 75, 23, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6005, wxButton, 'Cancel', '0', 'button4', 132, 180, 75, 23, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6013, wxStaticText, 'Buddies:', '0', 'statictext1', 10, 116, 41, 13, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6003, wxChoice, '', '0', 'm_cho_buddies', 59, 111, 171, 21, [],
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']]).)";

// Only a static border, no caption. The static texts end left of x 96, where the fields they name
// begin. The protocol choice is the one control here whose items are given in the text: three
// entries.
const char* const AddBuddyDialogText = R"(dialog(name = 'AddBuddyDialog',
  style = 'wxSTATIC_BORDER',
  title = 'Add Buddy',
  id = 6006,
  x = 17, y = 20, width = 274, height = 156,
  background_colour = 'D4D0C8',
  use_dialog_units = 0,
  use_system_defaults = 0,
  font = [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg'],
  control = [6007, wxStaticText, 'Buddy Name:', '0', 'statictext2', 27, 32, 67, 13, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6008, wxTextCtrl, '', 'wxSUNKEN_BORDER', 'm_txt_buddy_name', 96, 29, 168, 21, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6009, wxChoice, '', '0', 'm_cho_protocol', 96, 81, 169, 21, ['AIM', 'ICQ', 'Korvanth'],
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6010, wxStaticText, 'Protocol:', '0', 'statictext5', 50, 86, 42, 13, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6011, wxButton, 'Accept', '0', 'button6', 47, 123, 75, 23, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6012, wxButton, 'Cancel', '0', 'button7', 150, 123, 75, 23, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6039, wxStaticText, 'Buddy Nickname:', '0', 'statictext1', 7, 59, 84, 13, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6008, wxTextCtrl, '', 'wxSUNKEN_BORDER', 'm_txt_buddy_nickname', 96, 55, 169, 21, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']]).)";

// The gauge has two values of its class, 0 and 10: its value and its range, so the bar starts
// empty out of ten steps. Its style lays the gauge out horizontally.
const char* const FileUploadDialogText = R"(dialog(name = 'FileUploadDialog',
  style = 'wxRAISED_BORDER | wxCAPTION | wxSYSTEM_MENU',
  title = 'Uploading file..please wait',
  id = 6014,
  x = 17, y = 20, width = 244, height = 125,
  background_colour = 'D4D0C8',
  use_dialog_units = 0,
  use_system_defaults = 0,
  font = [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg'],
  control = [6015, wxButton, 'Cancel', '0', 'm_btn_cancel', 83, 88, 75, 23, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6016, wxGauge, '', 'wxGA_HORIZONTAL', 'm_gau_progress', 8, 36, 222, 30, 0, 10,
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']]).)";

// Both check boxes have an empty label and state 0, so they start unchecked. Each is named by the
// static text just to its left, at about the same y. The avatar choice has no items in the text.
const char* const BuddyConfigDialogText = R"(dialog(name = 'BuddyConfigDialog',
  style = 'wxSTATIC_BORDER',
  title = 'Buddy Configuration',
  id = 6017,
  x = 17, y = 20, width = 246, height = 155,
  background_colour = 'D4D0C8',
  use_dialog_units = 0,
  use_system_defaults = 0,
  font = [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg'],
  control = [6018, wxChoice, '', '0', 'm_cho_avatar', 106, 85, 130, 21, [],
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6019, wxCheckBox, '', '0', 'm_cb_block', 106, 59, 13, 12, 0,
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6020, wxStaticText, 'Block Messages: ', '0', 'statictext4', 13, 58, 82, 13, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6021, wxStaticText, 'Buddy Avatar:', '0', 'statictext1', 28, 88, 67, 13, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6022, wxButton, 'Accept', '0', 'm_btn_accept', 36, 122, 75, 23, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6023, wxButton, 'Cancel', '0', 'm_btn_cancel', 140, 122, 75, 23, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6024, wxCheckBox, '', '0', 'm_cb_delete_buddy', 106, 27, 13, 13, 0,
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6025, wxStaticText, 'Delete Buddy:', '0', 'statictext2', 28, 26, 67, 13, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']]).)";

// The welcome text is one paragraph; its double quotes and "dont" belong to it.
const char* const FirstTimeUserDialogText = R"(dialog(name = 'FirstTimeUserDialog',
  style = 'wxSTATIC_BORDER | wxCAPTION',
  title = 'First Time User',
  id = 6026,
  x = 17, y = 20, width = 251, height = 325,
  background_colour = 'D4D0C8',
  use_dialog_units = 0,
  use_system_defaults = 0,
  font = [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg'],
  control = [6027, wxTextCtrl,
      'Welcome to the Korvanth Client application! Since this is the first time you have used this application you must supply a user name and password before logging into the system. Click on the "Existing User" to bring up the configuration window. Here you will be required to supply a valid user name and password. If you dont have a Korvanth account yet click on the "New User" button to get a new user name and password.',
      'wxSUNKEN_BORDER | wxTE_READONLY | wxTE_MULTILINE', 'm_txt_hello_message', 7, 10, 239, 206,
      'Welcome to the Korvanth Client application! Since this is the first time you have used this application you must supply a user name and password before logging into the system. Click on the "Existing User" to bring up the configuration window. Here you will be required to supply a valid user name and password. If you dont have a Korvanth account yet click on the "New User" button to get a new user name and password.',
      [8, 'wxSWISS', 'wxNORMAL', 'wxBOLD', 0, 'Arial']],
  control = [6028, wxButton, 'Existing User', '0', 'm_btn_open_config', 64, 229, 122, 22, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6029, wxButton, 'Quit Application', '0', 'm_btn_quit', 64, 289, 122, 22, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6038, wxButton, 'New User', '0', 'm_btn_register', 64, 258, 122, 23, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']]).)";

// The heading's font is 17 points, italic and bold, unlike the standard font of the other
// controls. The message box is read-only and multi-line, and its initial value is empty.
const char* const NewVersionUpdateText = R"(dialog(name = 'NewVersionUpdate',
  style = 'wxRAISED_BORDER | wxCAPTION | wxSYSTEM_MENU',
  title = 'New Version Notification',
  id = 6030,
  x = 17, y = 20, width = 318, height = 240,
  background_colour = 'D5D0C8',
  use_dialog_units = 0,
  use_system_defaults = 0,
  font = [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg'],
  control = [6032, wxTextCtrl, '', 'wxSUNKEN_BORDER | wxTE_READONLY | wxTE_MULTILINE', 'm_txt_message',
      8, 40, 299, 131, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6030, wxButton, 'Goto Download Page', '0', 'm_btn_download', 92, 182, 118, 23, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']],
  control = [6034, wxStaticText, 'A New Update Is Available!', '0', 'statictext5', 12, 7, 304, 28, '',
      [17, 'wxSWISS', 'wxITALIC', 'wxBOLD', 0, 'Arial']],
  control = [6037, wxButton, 'Skip It', '0', 'm_btn_skip', 115, 212, 75, 23, '',
      [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg']]).)";

// Pairs each dialog's name, the same as the name attribute inside its text, with that text. Adding
// a dialog needs the size raised too: std::array value-initialises any element without an
// initialiser.
const std::array<DialogResourceText, 7> Texts = {{
    {"AcceptFileDialog", AcceptFileDialogText},
    {"SendFileDialog", SendFileDialogText},
    {"AddBuddyDialog", AddBuddyDialogText},
    {"FileUploadDialog", FileUploadDialogText},
    {"BuddyConfigDialog", BuddyConfigDialogText},
    {"FirstTimeUserDialog", FirstTimeUserDialogText},
    {"NewVersionUpdate", NewVersionUpdateText},
}};

} // namespace

// The span covers the static array, so it stays valid for the whole program.
std::span<const DialogResourceText> DialogResourceTexts()
{
    return Texts;
}

bool LoadDialogResources()
{
    // Stays true until any text reports a problem.
    bool clean = true;
    // Every text is added even after one has failed, so one bad dialog does not keep the others
    // out of the table.
    for (const DialogResourceText& resource : Texts) {
        // AddText returns the problems it found in one text; an empty list means the text was
        // taken without complaint.
        for (const std::string& problem : ResourceTable::Default().AddText(resource.text)) {
            // Logged as "Dialog resource <name>: <problem>", one line per problem.
            client::DebugLog::Instance() << "Dialog resource " << resource.name << ": " << problem << std::endl;
            clean = false;
        }
    }
    // True only when none of the seven texts reported a problem.
    return clean;
}

} // namespace korvanth::gui
