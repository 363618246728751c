#pragma once
// Builds a toolkit dialog with all its controls from a dialog record. The
// dialog is created with id -1 (its resource id goes to no window), the
// record's title, its name as the window name, its position and its size;
// then background and font, unless the record asks for the system's; then
// every control with its own id, label or value, position, size, style and
// window name, and its font. Only the classes of IsResourceControlClass
// are made; another class is logged and skipped.
//
// How the old resource words read on this toolkit:
// - Style flags: wxSYSTEM_MENU brings the close box with it; wxRAISED_BORDER
//   means nothing; wxSUNKEN_BORDER is wxBORDER_SUNKEN; wxSTATIC_BORDER,
//   wxCAPTION, wxTE_MULTILINE, wxTE_READONLY and wxGA_HORIZONTAL stay.
//   Other words are ignored, each logged once.
// - Fonts: the family, style and weight words are the toolkit's font enums;
//   the face "MS Shell Dlg" is "Arial" (metric-compatible faces keep the
//   labels inside the boxes the layouts were drawn for); other faces stay.
// - The size goes to the dialog's creation: setting the client size of a
//   top-level dialog before it is shown left it 1 x 1 pixels.

#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/font.h>

#include "gui/resource/DialogRecord.h"

namespace korvanth::gui {

// The words of a style text, split at '|' and blanks ("0" gives none).
std::vector<std::string> ResourceStyleWords(const std::string& style);
// The toolkit's flags for a style text.
long ResourceStyleFlags(const std::string& style);

// The face a resource's face name is drawn with.
std::string ResourceFontFace(const std::string& face);
wxFontInfo ResourceFontInfo(const FontRecord& font);

// Builds `dialog` (not yet created) from the default table's dialog `name`,
// as a child of `parent` (may be null). False, creating nothing, when the
// table holds no such dialog or the dialog was already created.
bool LoadDialogFromResource(wxDialog& dialog, wxWindow* parent, const std::string& name);
bool LoadDialogFromResource(wxDialog& dialog, wxWindow* parent, const DialogRecord& record);

} // namespace korvanth::gui
