/*
 * Turns pictures and simple figures into lists of one-row rectangles, and converts such lists into
 * the toolkit's regions. OpacityGrid keeps one byte per pixel in row-major order; an unmasked grid
 * keeps no bytes and reads as opaque wherever it is in bounds. OpaqueRuns, Ellipse and
 * ConvexPolygon each walk rows top to bottom. Ellipse and ConvexPolygon share AddRowSpan, which
 * picks the pixels whose centres fall in a span. Rectangles may overlap or be empty; only ToRegion
 * unions them and drops the empty ones.
 */
#include "gui/platform/ShapeRegion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/nonownedwnd.h>
#include <wx/region.h>

namespace korvanth::gui {

// Negative sizes clamp to 0. The byte count is multiplied in size_t, so a large width times height
// does not overflow int.
OpacityGrid::OpacityGrid(int width, int height)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_opaque(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0)
{
}

// Starting from a 0 x 0 grid leaves m_opaque empty. Because m_masked is false, IsOpaque and
// SetOpaque never index it.
OpacityGrid OpacityGrid::Unmasked(int width, int height)
{
    OpacityGrid grid(0, 0);
    grid.m_width = std::max(width, 0);
    grid.m_height = std::max(height, 0);
    grid.m_masked = false;
    return grid;
}

bool OpacityGrid::IsOpaque(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    if (!m_masked)
        return true;
    return m_opaque[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)] != 0;
}

// On an unmasked grid this does nothing, which keeps writes away from the empty byte vector.
void OpacityGrid::SetOpaque(int x, int y, bool opaque)
{
    if (!m_masked || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_opaque[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)] =
        opaque ? 1 : 0;
}

// Duplicates and overlaps are kept; Contains and ToRegion cope with them.
void ShapeRegion::Add(const ShapeRegion& other)
{
    m_rects.insert(m_rects.end(), other.m_rects.begin(), other.m_rects.end());
}

bool ShapeRegion::Contains(int x, int y) const
{
    return std::any_of(m_rects.begin(), m_rects.end(),
                       [x, y](const ShapeRect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
}

// For example, row 0 reading transparent, opaque, opaque, transparent, opaque, placed at (5, 2),
// gives {6,2,8,3} and {9,2,10,3}.
ShapeRegion ShapeRegion::OpaqueRuns(const OpacityGrid& grid, int x, int y)
{
    ShapeRegion region;
    // An empty grid gives no rectangle, even when it is unmasked.
    if (grid.Width() == 0 || grid.Height() == 0)
        return region;
    if (!grid.HasMask()) {
        region.AddRect({x, y, x + grid.Width(), y + grid.Height()});
        return region;
    }
    for (int row = 0; row < grid.Height(); ++row) {
        int column = 0;
        while (column < grid.Width()) {
            if (!grid.IsOpaque(column, row)) {
                ++column;
                continue;
            }
            const int start = column;
            while (column < grid.Width() && grid.IsOpaque(column, row))
                ++column;
            region.AddRect({x + start, y + row, x + column, y + row + 1});
        }
    }
    return region;
}

namespace {

// Adds the pixels of row `y` whose centres lie in [from, to].
void AddRowSpan(ShapeRegion& region, int y, double from, double to, int minX, int maxXExclusive)
{
    // The centre of pixel c is c + 0.5, so the closed span [from, to] holds c from ceil(from -
    // 0.5) to floor(to - 0.5). For example, from 2.3 and to 5.5 give pixels 2 to 5. The result is
    // then clamped to [minX, maxXExclusive).
    int left = static_cast<int>(std::ceil(from - 0.5));
    int right = static_cast<int>(std::floor(to - 0.5)) + 1;
    left = std::max(left, minX);
    right = std::min(right, maxXExclusive);
    if (left < right)
        region.AddRect({left, y, right, y + 1});
}

} // namespace

ShapeRegion ShapeRegion::Ellipse(const ShapeRect& box)
{
    ShapeRegion region;
    if (box.right <= box.left || box.bottom <= box.top)
        return region;
    // For the box {0,0,20,20}, row 0 has d = -0.95 and half of about 3.12, giving the span 6.88 to
    // 13.12, that is, pixels 7 to 12.
    const double cx = (box.left + box.right) / 2.0;
    const double cy = (box.top + box.bottom) / 2.0;
    const double rx = (box.right - box.left) / 2.0;
    const double ry = (box.bottom - box.top) / 2.0;
    for (int y = box.top; y < box.bottom; ++y) {
        const double d = (y + 0.5 - cy) / ry;
        const double rest = 1.0 - d * d;
        if (rest < 0.0)
            continue;
        const double half = rx * std::sqrt(rest);
        AddRowSpan(region, y, cx - half, cx + half, box.left, box.right);
    }
    return region;
}

ShapeRegion ShapeRegion::ConvexPolygon(const std::vector<ShapePoint>& points)
{
    ShapeRegion region;
    if (points.size() < 3)
        return region;
    // The bounding box limits the rows scanned and clamps each row span.
    int minX = std::numeric_limits<int>::max(), maxX = std::numeric_limits<int>::min();
    int minY = std::numeric_limits<int>::max(), maxY = std::numeric_limits<int>::min();
    for (const ShapePoint& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    for (int y = minY; y < maxY; ++y) {
        // Row centres lie half-way between whole numbers, so no vertex lies
        // on them and every crossing edge has a proper intersection.
        const double py = y + 0.5;
        double from = std::numeric_limits<double>::max();
        double to = std::numeric_limits<double>::lowest();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const ShapePoint& a = points[i];
            const ShapePoint& b = points[(i + 1) % points.size()];
            // An edge counts only when its ends lie on opposite sides of the row centre. A
            // horizontal edge never does, so the division below never meets b.y == a.y.
            if ((py < a.y) == (py < b.y))
                continue;
            // For the octagon of a 100-wide window, row 0 crosses (0,10)-(10,0) at 9.5 and
            // (90,0)-(100,10) at 90.5, giving pixels 9 to 90.
            const double x = a.x + (py - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
            from = std::min(from, x);
            to = std::max(to, x);
        }
        // A row that meets no edge leaves from above to and adds nothing.
        if (from <= to)
            AddRowSpan(region, y, from, to, minX, maxX);
    }
    return region;
}

wxRegion ShapeRegion::ToRegion() const
{
    wxRegion region;
    // Empty or inverted rectangles, which AddRect keeps, are skipped here.
    for (const ShapeRect& r : m_rects) {
        if (r.right > r.left && r.bottom > r.top)
            region.Union(wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    }
    return region;
}

bool ApplyShape(wxNonOwnedWindow* window, const wxRegion& region)
{
    // The window pointer is checked before it is dereferenced. The repaint below follows whatever
    // SetShape answered.
    if (window == nullptr || window->GetHandle() == nullptr || region.IsEmpty() || !window->HasFlag(wxFRAME_SHAPED))
        return false;
    const bool shaped = window->SetShape(region);
    window->Refresh();
    return shaped;
}

} // namespace korvanth::gui
