#pragma once
// The skinned tool window: a borderless dialog framed by four border
// pictures, cut to their opaque pixels and its interior, dragged by any
// border piece, and reopened where the user left it (section "Dialogs" of
// the settings, key window name + "_pos", value "x,y"). It stays out of the
// desktop's task list.
//
// Border pictures are the prefix upper-cased, a side word and ".tga": the
// prefix "textures/gui/BDR_CFG_" gives "TEXTURES/GUI/BDR_CFG_Left.tga", Top,
// Right and Bottom, found relative to the working folder. The top piece sets
// the frame's width, the left piece the interior's height; the right piece
// hangs from the top piece's right end and the bottom piece spans from x = 0.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/image.h>

#include "gui/SkinPicture.h"
#include "gui/WindowRegionBuilder.h"

class wxStaticText;

namespace korvanth::gui {

// One border piece; a left press on it drags the whole frame.
class SkinBorder : public SkinPicture {
public:
    SkinBorder(wxWindow* parent, const wxBitmap& picture, const wxPoint& position);
    ~SkinBorder() override;

private:
    void OnLeftDown(wxMouseEvent& event);

    wxDECLARE_EVENT_TABLE();
};

// Where the pieces go, from the left piece's width and height, the top
// piece's width and height, the right piece's width and the bottom piece's
// height.
struct BorderLayout {
    int frameWidth = 0;
    int frameHeight = 0;
    ShapePoint left, top, right, bottom;
    ShapeRect interior; // right and bottom exclusive

    static BorderLayout From(int leftWidth, int leftHeight, int topWidth, int topHeight, int rightWidth,
                             int bottomHeight);
};

// The pieces of a frame while it is built.
struct BorderSet {
    enum Side { Left, Top, Right, Bottom };
    std::array<wxImage, 4> pictures;
    BorderLayout layout;
    WindowRegionBuilder region;
};

// A saved position: "x,y" (fields trimmed, each read from its start as a
// decimal integer, 0 without digits, further fields ignored). Nothing for
// "nothing" or fewer than two fields: the frame is then centred.
std::optional<wxPoint> ParseSavedPosition(const std::string& value);

// The face of the windows' plain texts and text controls whose font no
// layout names: 8-point sans-serif "Arial", the size their places were laid
// out for (this toolkit's own default is larger).
wxFont PlainTextFont();

// Where a label of `label` size goes beside `control`: its right edge at the
// control's left edge, its vertical centre on the control's.
wxPoint LabelPositionFor(const wxRect& control, const wxSize& label);

class SkinnedFrame : public wxDialog {
public:
    // `name` is the title and the window name; `position` is used when no
    // position was saved. A missing border picture is logged and leaves the
    // frame without a native window (never shown, nothing saved).
    SkinnedFrame(wxWindow* parent, const std::string& name, const wxPoint& position, const std::string& borderPrefix);
    ~SkinnedFrame() override;

    // Loads the four pieces (stopping at the first that cannot be loaded,
    // with "Error! Cannot load <file>!" in the debug log) and lays them out;
    // the region collects the interior and the pieces' opaque pixels.
    static bool BuildBorders(const std::string& borderPrefix, BorderSet& set);

    // Moves the frame to its saved position, or centres it on its parent.
    virtual void RestorePosition();
    // Writes the frame's screen position (nothing without a native window),
    // under the name the frame was built with.
    virtual void SavePosition();

    // A bold "Arial" static text on the frame (null without a native window).
    wxStaticText* MakeLabel(const std::string& text, int pointSize, const wxPoint& position, long style);
    // An 11-point right-aligned label beside `control` (LabelPositionFor);
    // none (null) for a control that has no native window.
    wxStaticText* AddLabelFor(const std::string& text, wxWindow* control);

    bool HasNativeWindow() const { return GetHandle() != nullptr; }
    // The border pieces, left, top, right, bottom (empty without a window).
    const std::vector<SkinBorder*>& GetBorders() const { return m_borders; }

private:
    void OnShow(wxShowEvent& event);
    void PlaceAgain();

    // The key of its place in the settings, made of the name it was built
    // with: a window toggle renames the window on its way out, and the place
    // is saved then.
    std::string m_positionKey;
    std::vector<SkinBorder*> m_borders;
    bool m_placedAfterMap = false;
};

} // namespace korvanth::gui
