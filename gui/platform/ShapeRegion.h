#pragma once
// Window shapes as lists of rectangles, and their hand-over to the toolkit.
//
// A ShapeRegion is the union of its rectangles (right and bottom exclusive,
// the usual window-rectangle convention). The builders below turn pictures
// and simple figures into row spans: a pixel belongs to an ellipse or a
// polygon when its centre lies inside it.

#include <cstdint>
#include <vector>

class wxNonOwnedWindow;
class wxRegion;

namespace korvanth::gui {

struct ShapeRect {
    int left = 0;
    int top = 0;
    int right = 0; // exclusive
    int bottom = 0; // exclusive

    bool operator==(const ShapeRect&) const = default;
};

struct ShapePoint {
    int x = 0;
    int y = 0;
};

// Which pixels of a picture are opaque. A grid built without a mask
// (Unmasked) stands for a picture that is opaque as a whole.
class OpacityGrid {
public:
    // A masked grid of width x height, all transparent.
    OpacityGrid(int width, int height);
    // A picture without a mask: opaque everywhere, one rectangle.
    static OpacityGrid Unmasked(int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool HasMask() const { return m_masked; }
    bool IsOpaque(int x, int y) const;
    void SetOpaque(int x, int y, bool opaque = true);

private:
    int m_width;
    int m_height;
    bool m_masked = true;
    std::vector<std::uint8_t> m_opaque;
};

class ShapeRegion {
public:
    const std::vector<ShapeRect>& Rects() const { return m_rects; }
    bool IsEmpty() const { return m_rects.empty(); }

    // Appends the rectangle unchanged (an empty one adds nothing to the shape).
    void AddRect(const ShapeRect& rect) { m_rects.push_back(rect); }
    // Appends every rectangle of `other`, in order.
    void Add(const ShapeRegion& other);

    // True when (x, y) lies in one of the rectangles.
    bool Contains(int x, int y) const;

    // The opaque runs of the grid placed with its top-left corner at (x, y):
    // one rectangle of one row per maximal run of opaque pixels, rows top to
    // bottom, runs left to right; a grid without a mask gives one rectangle,
    // its bounds.
    static ShapeRegion OpaqueRuns(const OpacityGrid& grid, int x, int y);
    // The row spans of the ellipse inscribed in `box`.
    static ShapeRegion Ellipse(const ShapeRect& box);
    // The row spans of a convex polygon (points in order, either direction).
    static ShapeRegion ConvexPolygon(const std::vector<ShapePoint>& points);

    // The union of the rectangles as a toolkit region.
    wxRegion ToRegion() const;

private:
    std::vector<ShapeRect> m_rects;
};

// Cuts a top-level window to `region` and repaints it. False, without asking
// the toolkit, for a missing window, a window without a native window, an
// empty region (which would clear the shape instead) or a window created
// without wxFRAME_SHAPED (which the toolkit refuses with an assert).
// Otherwise the toolkit's answer.
bool ApplyShape(wxNonOwnedWindow* window, const wxRegion& region);

} // namespace korvanth::gui
