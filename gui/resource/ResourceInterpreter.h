#pragma once
// From a parsed dialog(...) clause to its dialog record. The attributes name,
// style, title, id, x, y, width and height must be there; background_colour,
// use_dialog_units (0 when given), use_system_defaults and font may be;
// every control = [...] adds one control. A record that is incomplete or
// holds a value of the wrong kind is refused as a whole, with a message
// naming the attribute and its line: a dialog is never built half.

#include <optional>
#include <string>

#include "gui/resource/DialogRecord.h"
#include "gui/resource/ResourceParser.h"

namespace korvanth::gui {

// The classes the builder makes, and the own values each takes in its
// control entry after the height: wxStaticText and wxButton a bitmap name
// (may be left out), wxTextCtrl its value, wxChoice its item list,
// wxCheckBox its state, wxGauge value and range. Other classes are kept
// with their common fields (the builder skips them).
bool IsResourceControlClass(const std::string& className);

struct InterpretedDialog {
    std::optional<DialogRecord> record;
    std::string problem; // why it was refused
};

InterpretedDialog InterpretDialog(const ResourceClause& clause);

} // namespace korvanth::gui
