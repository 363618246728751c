/*
 * Collects a window shape as a list of rectangles and hands it to the toolkit. AddRect and
 * AddImage only append to m_region, with no merging. Apply converts the whole list in one call to
 * ApplyShape, and only once something was collected. RoundedWindowShape builds the main window's
 * outline from discs and an octagon, which ApplyRoundedRegion applies the same way.
 */
#include "gui/WindowRegionBuilder.h"

#include <wx/nonownedwnd.h>
#include <wx/region.h>

#include "client/base/DebugLog.h"
#include "gui/SkinnedImage.h"

namespace korvanth::gui {

namespace {

// Every failed ApplyShape, whatever its cause, ends up as the same single warning line.
void ApplyOrWarn(wxNonOwnedWindow* window, const ShapeRegion& region)
{
    if (!ApplyShape(window, region.ToRegion()))
        client::DebugLog::Instance() << "Warning: unable to create regions!\n" << std::flush;
}

} // namespace

WindowRegionBuilder::WindowRegionBuilder() = default;

WindowRegionBuilder::~WindowRegionBuilder() = default;

void WindowRegionBuilder::AddRect(const ShapeRect& rect)
{
    m_region.AddRect(rect);
}

void WindowRegionBuilder::AddImage(const wxImage& image, const wxPoint& position)
{
    // Each opaque run of the picture becomes one row rectangle, shifted by the picture's top-left
    // corner.
    m_region.Add(ShapeRegion::OpaqueRuns(OpacityOf(image), position.x, position.y));
}

void WindowRegionBuilder::Apply(wxNonOwnedWindow* window, int, int)
{
    // Without this check an empty list would reach ApplyShape, which refuses empty regions, and
    // would log a warning although nothing was asked for.
    if (m_region.IsEmpty())
        return;
    ApplyOrWarn(window, m_region);
}

ShapeRegion RoundedWindowShape(int width, int height)
{
    const int w = width, h = height;
    // For a 100 x 60 window the discs fill the boxes [0,20) and [80,100) by [0,20) and [40,60),
    // and the octagon cuts each corner from (0,10) to (10,0). The disc rounds off the part the cut
    // leaves square.
    ShapeRegion shape = ShapeRegion::Ellipse({0, 0, 20, 20});
    shape.Add(ShapeRegion::Ellipse({w - 20, 0, w, 20}));
    shape.Add(ShapeRegion::Ellipse({w - 20, h - 20, w, h}));
    shape.Add(ShapeRegion::Ellipse({0, h - 20, 20, h}));
    shape.Add(ShapeRegion::ConvexPolygon(
        {{0, 10}, {10, 0}, {w - 10, 0}, {w, 10}, {w, h - 10}, {w - 10, h}, {10, h}, {0, h - 10}}));
    return shape;
}

void ApplyRoundedRegion(wxNonOwnedWindow* window, int width, int height)
{
    ApplyOrWarn(window, RoundedWindowShape(width, height));
}

} // namespace korvanth::gui
