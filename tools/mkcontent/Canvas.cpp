/*
 * Implements the canvas drawing. Every write goes through Set, which drops pixels outside the
 * picture. The shape operations turn each pixel's signed distance into a coverage and blend the
 * colour in with its alpha scaled by that coverage. All colour arithmetic rounds and clamps to
 * 0..255 in Clamp.
 */
#include "tools/mkcontent/Canvas.h"

#include <algorithm>
#include <cmath>

namespace korvanth::mkcontent {

namespace {

std::uint8_t Clamp(float v)
{
    // Rounds to the nearest value after clamping, so 255.6 gives 255 and -3 gives 0.
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

// Coverage of a pixel by a shape whose signed distance at the pixel centre
// is d (negative inside): a one-pixel soft edge.
float Coverage(float d)
{
    // A pixel inside by half a pixel or more gets 1, one on the edge gets 0.5, and one outside by
    // half a pixel gets 0.
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

} // namespace

Rgba Shade(Rgba c, float f)
{
    return {Clamp(c.r * f), Clamp(c.g * f), Clamp(c.b * f), c.a};
}

Rgba Mix(Rgba a, Rgba b, float t)
{
    // Alpha is mixed as well; Blend then restores the pixel's own alpha.
    return {Clamp(a.r + (b.r - a.r) * t), Clamp(a.g + (b.g - a.g) * t), Clamp(a.b + (b.b - a.b) * t),
            Clamp(a.a + (b.a - a.a) * t)};
}

Canvas::Canvas(int width, int height, Rgba fill)
    : m_width(width), m_height(height), m_rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
{
    Fill(fill);
}

// Requires 0 <= x < width and 0 <= y < height; unlike Set, nothing is checked here.
Rgba Canvas::At(int x, int y) const
{
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)) * 4;
    return {m_rgba[i], m_rgba[i + 1], m_rgba[i + 2], m_rgba[i + 3]};
}

void Canvas::Set(int x, int y, Rgba c)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)) * 4;
    m_rgba[i] = c.r;
    m_rgba[i + 1] = c.g;
    m_rgba[i + 2] = c.b;
    m_rgba[i + 3] = c.a;
}

void Canvas::Blend(int x, int y, Rgba c)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    Rgba under = At(x, y);
    // The colour's alpha is the blend weight: 255 replaces the pixel's colour and 0 leaves it
    // unchanged.
    Rgba mixed = Mix(under, c, static_cast<float>(c.a) / 255.0f);
    mixed.a = under.a;
    Set(x, y, mixed);
}

void Canvas::Fill(Rgba c)
{
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            Set(x, y, c);
}

void Canvas::VerticalGradient(Rgba top, Rgba bottom)
{
    for (int y = 0; y < m_height; ++y) {
        // The top row gets exactly top and the bottom row exactly bottom; a one-row picture gets
        // top.
        const float t = m_height > 1 ? static_cast<float>(y) / static_cast<float>(m_height - 1) : 0.0f;
        const Rgba c = Mix(top, bottom, t);
        for (int x = 0; x < m_width; ++x)
            Set(x, y, c);
    }
}

void Canvas::FillRect(int x0, int y0, int w, int h, Rgba c)
{
    // The rectangle is clipped to the picture before the loops start.
    for (int y = std::max(0, y0); y < std::min(m_height, y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(m_width, x0 + w); ++x)
            Blend(x, y, c);
}

void Canvas::Bevel(int thickness, float light, float dark)
{
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            // A pixel is in the frame when it lies within thickness of any edge. It shades light
            // when it is at least as close to the top or left as to the bottom or right. On 32 x
            // 32 with thickness 1, the corner (31, 0) ties and comes out light, while the rest of
            // the right column is dark.
            const int toTopLeft = std::min(x, y);
            const int toBottomRight = std::min(m_width - 1 - x, m_height - 1 - y);
            if (std::min(toTopLeft, toBottomRight) >= thickness)
                continue;
            Set(x, y, Shade(At(x, y), toTopLeft <= toBottomRight ? light : dark));
        }
    }
}

void Canvas::FillCircle(float cx, float cy, float radius, Rgba c)
{
    // Only a box two pixels beyond the radius is scanned; the soft edge reaches at most half a
    // pixel past the radius.
    for (int y = std::max(0, static_cast<int>(cy - radius - 2));
         y < std::min(m_height, static_cast<int>(cy + radius + 2)); ++y) {
        for (int x = std::max(0, static_cast<int>(cx - radius - 2));
             x < std::min(m_width, static_cast<int>(cx + radius + 2)); ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius;
            const float cover = Coverage(d);
            if (cover > 0.0f) {
                Rgba blended = c;
                blended.a = Clamp(c.a * cover);
                Blend(x, y, blended);
            }
        }
    }
}

void Canvas::Ring(float cx, float cy, float radius, float width, Rgba c)
{
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            // The distance to the circle line minus half the width, which is negative inside the
            // band.
            const float d = std::fabs(std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius) - width * 0.5f;
            const float cover = Coverage(d);
            if (cover > 0.0f) {
                Rgba blended = c;
                blended.a = Clamp(c.a * cover);
                Blend(x, y, blended);
            }
        }
    }
}

void Canvas::Line(float x0, float y0, float x1, float y1, float width, Rgba c)
{
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float length2 = dx * dx + dy * dy;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const float px = x + 0.5f - x0;
            const float py = y + 0.5f - y0;
            // t is the pixel's projection onto the segment, clamped to its ends, which gives the
            // line round caps. A zero-length segment draws a dot of the given width.
            const float t = length2 > 0.0f ? std::clamp((px * dx + py * dy) / length2, 0.0f, 1.0f) : 0.0f;
            const float d = std::hypot(px - t * dx, py - t * dy) - width * 0.5f;
            const float cover = Coverage(d);
            if (cover > 0.0f) {
                Rgba blended = c;
                blended.a = Clamp(c.a * cover);
                Blend(x, y, blended);
            }
        }
    }
}

void Canvas::RoundCorners(int radius)
{
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            // Finds the nearest point of the rectangle inset by radius; a pixel farther than
            // radius from it becomes fully transparent. With radius 4 on 32 x 32, pixel (0, 0) is
            // 32 squared units from (4, 4), more than 16, so it is cleared.
            const int cx = x < radius ? radius : (x >= m_width - radius ? m_width - radius - 1 : x);
            const int cy = y < radius ? radius : (y >= m_height - radius ? m_height - radius - 1 : y);
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius) {
                Set(x, y, Rgba{0, 0, 0, 0});
            }
        }
    }
}

std::vector<std::uint8_t> Canvas::RgbBytes() const
{
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 3);
    // Steps through the RGBA bytes four at a time and keeps the first three.
    for (std::size_t i = 0; i < m_rgba.size(); i += 4) {
        rgb.push_back(m_rgba[i]);
        rgb.push_back(m_rgba[i + 1]);
        rgb.push_back(m_rgba[i + 2]);
    }
    return rgb;
}

} // namespace korvanth::mkcontent
