#pragma once
// The engine's scalar math: float constants derived from pi, the clamped arc
// cosine every rotation conversion goes through, random numbers drawn from the
// engine-wide 15-bit generator, and fixed polynomial approximations of the
// trigonometric functions.
//
// The constants are formed in single precision from the float values before
// them, so DEG_TO_RAD is PI times the float 1/180 (one unit in the last place
// above the correctly rounded pi/180) and RAD_TO_DEG is its reciprocal. Scene
// content was made with exactly these values.

namespace Tnx {

class Math {
public:
    static constexpr float PI = 3.14159265358979323846f;  // 4 atan(1) as a float
    static constexpr float TWO_PI = PI + PI;
    static constexpr float HALF_PI = PI * 0.5f;
    static constexpr float INV_TWO_PI = 1.0f / TWO_PI;
    static constexpr float DEG_TO_RAD = PI * (1.0f / 180.0f);
    static constexpr float RAD_TO_DEG = 1.0f / DEG_TO_RAD;

    // PI at or below -1, 0 at or above 1, else the arc cosine.
    static float ACos(float value);

    // Each draw takes r in 0..32767 from the engine generator. A positive seed
    // first reseeds it with the seed's integer part (seeds beyond the int
    // range reseed with the largest int); 0 or less draws on.
    // r / 32767, in [0, 1].
    static float UnitRandom(float seed = 0.0f);
    // r * 2/32767 - 1, in [-1, 1].
    static float SymmetricRandom(float seed = 0.0f);
    // min + (max - min) * r / 32767.
    static float IntervalRandom(float min, float max, float seed = 0.0f);

    // Polynomial approximations; no range checks. Sine and cosine hold for
    // 0 <= x <= pi/2, tangent for 0 <= x <= pi/4, arc sine and arc cosine for
    // 0 <= x <= 1, arc tangent for -1 <= x <= 1. "Low" trades accuracy for
    // fewer terms.
    static float FastSinLow(float x);
    static float FastSinHigh(float x);
    static float FastCosLow(float x);
    static float FastCosHigh(float x);
    static float FastTanLow(float x);
    static float FastTanHigh(float x);
    static float FastArcSin(float x);
    static float FastArcCos(float x);
    static float FastArcTanLow(float x);
    static float FastArcTanHigh(float x);
};

} // namespace Tnx
