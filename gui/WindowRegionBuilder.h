#pragma once
// Non-rectangular top-level windows: a shape collected from rectangles and
// the opaque pixels of pictures, or the rounded outline of the main window.

#include <wx/image.h>

#include "gui/platform/ShapeRegion.h"

class wxNonOwnedWindow;

namespace korvanth::gui {

class WindowRegionBuilder {
public:
    WindowRegionBuilder();
    virtual ~WindowRegionBuilder();

    // Appends the rectangle (right and bottom exclusive) unchanged.
    void AddRect(const ShapeRect& rect);
    // Appends one rectangle per opaque run of `image` placed with its top-left
    // corner at `position` (the whole picture when it has no mask).
    void AddImage(const wxImage& image, const wxPoint& position);

    // Makes the union of the collected rectangles the window's shape. With
    // none collected nothing happens; when the window cannot take the shape,
    // "Warning: unable to create regions!" goes to the debug log and the
    // window stays as it was. The size is that of the window, for which the
    // shape was made.
    void Apply(wxNonOwnedWindow* window, int width, int height);

    const ShapeRegion& GetRegion() const { return m_region; }

private:
    ShapeRegion m_region;
};

// The rounded outline of a width x height window: 20 x 20 discs in the four
// corners united with the window's rectangle cut at 45 degrees, 10 pixels
// along each edge from every corner.
ShapeRegion RoundedWindowShape(int width, int height);

// Cuts the window to RoundedWindowShape; a refusal writes the same warning
// as WindowRegionBuilder::Apply.
void ApplyRoundedRegion(wxNonOwnedWindow* window, int width, int height);

} // namespace korvanth::gui
