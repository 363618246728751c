#pragma once
// Conversions of engine values (which may come from scene files) into device
// values. Every float is brought into the target range before it becomes an
// integer, NaN counting as 0, so no conversion is undefined; in-range values
// convert exactly as a plain truncation would.

#include "engine/core/ColorRGB.h"
#include "platform/d3d8/D3D8.h"

#include <climits>
#include <cstring>

namespace Tnx::dx {

// v truncated toward zero, clamped to the int range; NaN gives 0.
inline int TruncateToInt(double v)
{
    if (!(v == v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

// The low 8 bits of channel x 255 truncated: 1.0 gives 255, values outside
// 0..1 wrap (1.5 gives 0x7E, -0.1 gives 0xE7).
inline DWORD ChannelByte(float channel)
{
    return static_cast<DWORD>(TruncateToInt(static_cast<double>(channel) * 255.0) & 0xFF);
}

// 0x00rrggbb.
inline DWORD RgbColor(const ColorRGB& color)
{
    return ChannelByte(color.r) << 16 | ChannelByte(color.g) << 8 | ChannelByte(color.b);
}

// 0xFFrrggbb.
inline D3DCOLOR OpaqueColor(const ColorRGB& color)
{
    return 0xFF000000u | RgbColor(color);
}

// A float passed where the device takes a DWORD, by its bits.
inline DWORD FloatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Residency priority 0..1 as the device's 0..0xFFFFFFFF: below 0 (and NaN)
// gives 0, 1 and above 0xFFFFFFFF, else p x 2^32 truncated.
inline DWORD DevicePriority(float priority)
{
    if (!(priority > 0.0f))
        return 0;
    if (priority >= 1.0f)
        return 0xFFFFFFFFu;
    return static_cast<DWORD>(static_cast<double>(priority) * 4294967296.0);
}

// The alpha test reference 0..1 as the device's 0..255, truncated.
inline DWORD AlphaReference(float reference)
{
    const int value = TruncateToInt(static_cast<double>(reference) * 255.0);
    return static_cast<DWORD>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// A reflectance 0..1 in the alpha byte of a texture factor (colour 0):
// rho x 255 truncated, rho clamped into 0..1 first, NaN counting as 0
// (0.5 gives 0x7F000000, 1 and above 0xFF000000).
inline DWORD ReflectanceFactor(float reflectance)
{
    const float rho = reflectance > 0.0f ? (reflectance < 1.0f ? reflectance : 1.0f) : 0.0f;
    return static_cast<DWORD>(rho * 255.0f) << 24;
}

// A stencil value an effect can mark pixels with: 1..255, so that it stays
// apart from the cleared buffer's 0 in an 8-bit stencil buffer.
inline bool IsStencilMark(int value)
{
    return value >= 1 && value <= 255;
}

} // namespace Tnx::dx
