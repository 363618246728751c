#pragma once
// A dialog as its resource text describes it: the dialog's own attributes
// and one record per control, in the text's order. Texts are kept as the
// resource has them (style flags as written, font words, the face); the
// builder maps them onto the toolkit (ResourceDialogBuilder.h).

#include <optional>
#include <string>
#include <vector>

namespace korvanth::gui {

// [point size, family, style, weight, underline, face], e.g.
// [8, 'wxSWISS', 'wxNORMAL', 'wxNORMAL', 0, 'MS Shell Dlg'].
struct FontRecord {
    int pointSize = 0;
    std::string family; // wxSWISS, wxMODERN, wxROMAN, wxDECORATIVE, wxSCRIPT, wxDEFAULT
    std::string style; // wxNORMAL, wxITALIC, wxSLANT
    std::string weight; // wxNORMAL, wxBOLD, wxLIGHT
    bool underlined = false;
    std::string face; // may be empty
    bool operator==(const FontRecord&) const = default;
};

// "RRGGBB".
struct ColourRecord {
    unsigned char red = 0, green = 0, blue = 0;
    bool operator==(const ColourRecord&) const = default;
};

// [id, class, label, style, window name, x, y, width, height, the class's
// own values..., font].
struct ControlRecord {
    int id = 0;
    std::string className; // wxStaticText, wxButton, wxTextCtrl, wxChoice, wxCheckBox, wxGauge, ...
    std::string label;
    std::string style; // "0" for none, else flags joined by " | "
    std::string name; // the window name
    int x = 0, y = 0, width = 0, height = 0;
    // The class's own values: the bitmap name of a static text or button,
    // the initial value of a text control; a choice's items; a check box's
    // state; a gauge's value and range.
    std::string value;
    std::vector<std::string> items;
    int state = 0;
    int gaugeValue = 0;
    int gaugeRange = 0;
    std::optional<FontRecord> font;
};

struct DialogRecord {
    std::string name;
    std::string style;
    std::string title;
    int id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::optional<ColourRecord> background;
    bool useDialogUnits = false; // always false: a text asking for them is refused
    bool useSystemDefaults = false; // false: the background and the fonts apply
    std::optional<FontRecord> font;
    std::vector<ControlRecord> controls;
};

} // namespace korvanth::gui
