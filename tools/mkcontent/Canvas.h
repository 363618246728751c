#pragma once
// A picture being drawn: RGBA bytes, rows top to bottom, with the few
// drawing operations the generated skins, icons and textures need. Every
// operation is plain arithmetic, so the same calls give the same bytes.

#include <cstdint>
#include <vector>

namespace korvanth::mkcontent {

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
};

// c scaled by f (0..2), kept in range; alpha unchanged.
Rgba Shade(Rgba c, float f);
// a and b mixed: t = 0 gives a, 1 gives b.
Rgba Mix(Rgba a, Rgba b, float t);

class Canvas {
public:
    Canvas(int width, int height, Rgba fill = {});

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::vector<std::uint8_t>& Bytes() const { return m_rgba; }
    Rgba At(int x, int y) const;
    void Set(int x, int y, Rgba c);
    // Blends c over the pixel by c's alpha (the pixel keeps its own alpha).
    void Blend(int x, int y, Rgba c);

    void Fill(Rgba c);
    // A vertical gradient from top to bottom.
    void VerticalGradient(Rgba top, Rgba bottom);
    void FillRect(int x, int y, int w, int h, Rgba c);
    // A raised (or sunken) frame of `thickness` pixels along the edges.
    void Bevel(int thickness, float light, float dark);
    void FillCircle(float cx, float cy, float radius, Rgba c);
    void Ring(float cx, float cy, float radius, float width, Rgba c);
    void Line(float x0, float y0, float x1, float y1, float width, Rgba c);
    // Alpha 0 outside a rounded rectangle of the whole picture.
    void RoundCorners(int radius);

    // The picture's RGB bytes (the alpha dropped), rows top to bottom.
    std::vector<std::uint8_t> RgbBytes() const;

private:
    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_rgba;
};

} // namespace korvanth::mkcontent
