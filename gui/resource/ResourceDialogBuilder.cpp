#include "gui/resource/ResourceDialogBuilder.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <set>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "client/base/DebugLog.h"
#include "gui/resource/ResourceInterpreter.h"
#include "gui/resource/ResourceTable.h"

namespace korvanth::gui {

namespace {

// A word the toolkit does not know is written to the log the first time.
void LogUnknownWord(const std::string& kind, const std::string& word)
{
    static std::set<std::string> logged;
    if (logged.insert(kind + " " + word).second)
        client::DebugLog::Instance() << "Dialog resource: unknown " << kind << " \"" << word << "\" ignored"
                                     << std::endl;
}

wxString Text(const std::string& text)
{
    return wxString::FromUTF8(text);
}

wxFontFamily Family(const std::string& word)
{
    static const std::map<std::string, wxFontFamily> families = {
        {"wxSWISS", wxFONTFAMILY_SWISS},   {"wxMODERN", wxFONTFAMILY_MODERN},
        {"wxROMAN", wxFONTFAMILY_ROMAN},   {"wxDECORATIVE", wxFONTFAMILY_DECORATIVE},
        {"wxSCRIPT", wxFONTFAMILY_SCRIPT}, {"wxDEFAULT", wxFONTFAMILY_DEFAULT},
    };
    const auto found = families.find(word);
    if (found != families.end())
        return found->second;
    LogUnknownWord("font family", word);
    return wxFONTFAMILY_DEFAULT;
}

wxFontStyle Style(const std::string& word)
{
    if (word == "wxITALIC")
        return wxFONTSTYLE_ITALIC;
    if (word == "wxSLANT")
        return wxFONTSTYLE_SLANT;
    if (word != "wxNORMAL")
        LogUnknownWord("font style", word);
    return wxFONTSTYLE_NORMAL;
}

wxFontWeight Weight(const std::string& word)
{
    if (word == "wxBOLD")
        return wxFONTWEIGHT_BOLD;
    if (word == "wxLIGHT")
        return wxFONTWEIGHT_LIGHT;
    if (word != "wxNORMAL")
        LogUnknownWord("font weight", word);
    return wxFONTWEIGHT_NORMAL;
}

wxWindow* MakeControl(wxDialog& dialog, const ControlRecord& control)
{
    const wxPoint position(control.x, control.y);
    const wxSize size(control.width, control.height);
    const long style = ResourceStyleFlags(control.style);
    const wxString name = Text(control.name);
    const std::string& type = control.className;
    if (type == "wxStaticText")
        return new wxStaticText(&dialog, control.id, Text(control.label), position, size, style, name);
    if (type == "wxButton")
        return new wxButton(&dialog, control.id, Text(control.label), position, size, style, wxDefaultValidator, name);
    if (type == "wxTextCtrl")
        return new wxTextCtrl(&dialog, control.id, Text(control.value), position, size, style, wxDefaultValidator,
                              name);
    if (type == "wxChoice") {
        wxArrayString items;
        for (const std::string& item : control.items)
            items.Add(Text(item));
        return new wxChoice(&dialog, control.id, position, size, items, style, wxDefaultValidator, name);
    }
    if (type == "wxCheckBox") {
        auto* box =
            new wxCheckBox(&dialog, control.id, Text(control.label), position, size, style, wxDefaultValidator, name);
        box->SetValue(control.state != 0);
        return box;
    }
    if (type == "wxGauge") {
        auto* gauge =
            new wxGauge(&dialog, control.id, control.gaugeRange, position, size, style, wxDefaultValidator, name);
        gauge->SetValue(std::min(std::max(control.gaugeValue, 0), control.gaugeRange));
        return gauge;
    }
    return nullptr;
}

// The descriptions give choices the height of a system whose drop-down
// boxes are lower than this toolkit's, which would cut the chosen item's
// letters at the bottom: a choice grows downward to the height the toolkit
// needs for its font (the controls below it keep their places).
void FitChoiceHeight(wxWindow* window)
{
    auto* choice = dynamic_cast<wxChoice*>(window);
    if (choice == nullptr)
        return;
    const wxSize size = choice->GetSize();
    const int needed = choice->GetBestSize().y;
    if (needed > size.y)
        choice->SetSize(size.x, needed);
}

} // namespace

std::vector<std::string> ResourceStyleWords(const std::string& style)
{
    std::vector<std::string> words;
    std::string word;
    auto finish = [&] {
        if (!word.empty() && word != "0")
            words.push_back(word);
        word.clear();
    };
    for (const char c : style) {
        if (c == '|' || c == ' ' || c == '\t')
            finish();
        else
            word += c;
    }
    finish();
    return words;
}

long ResourceStyleFlags(const std::string& style)
{
    static const std::map<std::string, long> flags = {
        {"wxSTATIC_BORDER", wxSTATIC_BORDER},
        {"wxCAPTION", wxCAPTION},
        {"wxSYSTEM_MENU", wxSYSTEM_MENU | wxCLOSE_BOX},
        {"wxRAISED_BORDER", 0},
        {"wxSUNKEN_BORDER", wxBORDER_SUNKEN},
        {"wxTE_MULTILINE", wxTE_MULTILINE},
        {"wxTE_READONLY", wxTE_READONLY},
        {"wxGA_HORIZONTAL", wxGA_HORIZONTAL},
    };
    long result = 0;
    for (const std::string& word : ResourceStyleWords(style)) {
        const auto found = flags.find(word);
        if (found != flags.end())
            result |= found->second;
        else
            LogUnknownWord("style flag", word);
    }
    return result;
}

std::string ResourceFontFace(const std::string& face)
{
    return face == "MS Shell Dlg" ? "Arial" : face;
}

wxFontInfo ResourceFontInfo(const FontRecord& font)
{
    wxFontInfo info(font.pointSize);
    info.Family(Family(font.family)).Style(Style(font.style)).Weight(Weight(font.weight)).Underlined(font.underlined);
    const std::string face = ResourceFontFace(font.face);
    if (!face.empty())
        info.FaceName(Text(face));
    return info;
}

bool LoadDialogFromResource(wxDialog& dialog, wxWindow* parent, const std::string& name)
{
    const DialogRecord* record = ResourceTable::Default().Find(name);
    if (record == nullptr) {
        client::DebugLog::Instance() << "Dialog resource " << name << " not found" << std::endl;
        return false;
    }
    return LoadDialogFromResource(dialog, parent, *record);
}

bool LoadDialogFromResource(wxDialog& dialog, wxWindow* parent, const DialogRecord& record)
{
    if (dialog.GetHandle() != nullptr) {
        client::DebugLog::Instance() << "Dialog resource " << record.name << ": the dialog exists already" << std::endl;
        return false;
    }
    // The record's size is the room its controls are laid out in; a window
    // manager's title bar and borders come on top of it, or the controls at
    // the bottom would lie under the frame's lower edge. The toolkit keeps a
    // client size once asked for it, also when the frame's real borders are
    // known only after the window is shown. (Made at the toolkit's default
    // size first: a client size asked for at the size the window already
    // has leaves the toolkit with a client area it never measured.)
    if (!dialog.Create(parent, wxID_ANY, Text(record.title), wxPoint(record.x, record.y), wxDefaultSize,
                       ResourceStyleFlags(record.style), Text(record.name)))
        return false;
    dialog.SetClientSize(record.width, record.height);
    const bool applyOwn = !record.useSystemDefaults;
    if (applyOwn && record.background) {
        const ColourRecord& colour = *record.background;
        dialog.SetBackgroundColour(wxColour(colour.red, colour.green, colour.blue));
    }
    if (applyOwn && record.font)
        dialog.SetFont(wxFont(ResourceFontInfo(*record.font)));
    for (const ControlRecord& control : record.controls) {
        wxWindow* window = MakeControl(dialog, control);
        if (window == nullptr) {
            client::DebugLog::Instance() << "Dialog resource " << record.name << ": control " << control.name
                                         << " of class " << control.className << " skipped" << std::endl;
            continue;
        }
        if (applyOwn && control.font)
            window->SetFont(wxFont(ResourceFontInfo(*control.font)));
        FitChoiceHeight(window);
    }
    return true;
}

} // namespace korvanth::gui
