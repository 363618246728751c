#pragma once
// Colour of lights, materials, fog and the background: three floats, no alpha.
// Channels are meant to lie in [0, 1]; only Clamp enforces it. Comparison is
// exact; division by a colour does not check for zero channels.

#include <initializer_list>
#include <type_traits>

namespace Tnx {

class ColorRGB {
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    constexpr ColorRGB() = default;
    constexpr ColorRGB(float fr, float fg, float fb) : r(fr), g(fg), b(fb) {}

    static const ColorRGB BLACK;
    static const ColorRGB WHITE;

    bool operator==(const ColorRGB& c) const { return r == c.r && g == c.g && b == c.b; }
    bool operator!=(const ColorRGB& c) const { return !(*this == c); }

    ColorRGB operator+(const ColorRGB& c) const { return {r + c.r, g + c.g, b + c.b}; }
    ColorRGB operator-(const ColorRGB& c) const { return {r - c.r, g - c.g, b - c.b}; }
    ColorRGB operator-() const { return {-r, -g, -b}; }
    ColorRGB operator*(const ColorRGB& c) const { return {r * c.r, g * c.g, b * c.b}; }
    ColorRGB operator/(const ColorRGB& c) const { return {r / c.r, g / c.g, b / c.b}; }
    ColorRGB& operator+=(const ColorRGB& c) { r += c.r; g += c.g; b += c.b; return *this; }
    ColorRGB& operator-=(const ColorRGB& c) { r -= c.r; g -= c.g; b -= c.b; return *this; }
    ColorRGB& operator*=(const ColorRGB& c) { r *= c.r; g *= c.g; b *= c.b; return *this; }
    ColorRGB& operator/=(const ColorRGB& c) { r /= c.r; g /= c.g; b /= c.b; return *this; }

    // Each channel into [0, 1]; a NaN channel becomes 0.
    void Clamp()
    {
        for (float* k : {&r, &g, &b}) {
            if (!(*k >= 0.0f)) *k = 0.0f;
            else if (*k > 1.0f) *k = 1.0f;
        }
    }
    // When the largest channel exceeds 1, scales all three so that it is 1.
    void ScaleByMax()
    {
        float m = r;
        if (!(m >= g)) m = g;
        if (!(m >= b)) m = b;
        if (m > 1.0f) {
            const float inv = 1.0f / m;
            r *= inv;
            g *= inv;
            b *= inv;
        }
    }
};

inline constexpr ColorRGB ColorRGB::BLACK{0.0f, 0.0f, 0.0f};
inline constexpr ColorRGB ColorRGB::WHITE{1.0f, 1.0f, 1.0f};

// Scalar times colour; there is deliberately no colour-times-scalar member.
inline ColorRGB operator*(float s, const ColorRGB& c) { return {s * c.r, s * c.g, s * c.b}; }

static_assert(sizeof(ColorRGB) == 12 && std::is_trivially_copyable_v<ColorRGB>);

} // namespace Tnx
