/*
 * Implements the scalar helpers. All three random functions share one draw from the platform
 * generator and scale it by the float reciprocal of 32767. Every approximation is a Horner-form
 * polynomial in x squared.
 */
#include "engine/core/Math.h"

#include "platform/crt/Random.h"

#include <climits>
#include <cmath>

namespace Tnx {

namespace {

// The float 1/32767 and twice it (exact doubling).
constexpr float INV_RAND_MAX = 1.0f / 32767.0f;
constexpr float TWO_INV_RAND_MAX = 2.0f * INV_RAND_MAX;

// Reseeds for a positive seed, then draws 0..32767 as a float.
float Draw(float seed)
{
    // A seed of 0 or less skips reseeding, so successive calls continue the same sequence.
    if (seed > 0.0f) {
        // Truncation; the float to int conversion is only defined below 2^31.
        const int whole = seed >= 2147483648.0f ? INT_MAX : static_cast<int>(seed);
        platform::crt::Srand(static_cast<unsigned int>(whole));
    }
    return static_cast<float>(platform::crt::Rand());
}

} // namespace

float Math::ACos(float value)
{
    // Clamping stops rounding drift just past ±1 from reaching std::acos and giving NaN; for
    // example, 1.0000001 yields 0.
    if (value <= -1.0f) return PI;
    if (value >= 1.0f) return 0.0f;
    return std::acos(value);
}

float Math::UnitRandom(float seed) { return Draw(seed) * INV_RAND_MAX; }

// r = 0 gives exactly -1; r = 32767 gives 2 * (32767 * INV_RAND_MAX) - 1, which is 1 within float
// rounding.
float Math::SymmetricRandom(float seed) { return Draw(seed) * TWO_INV_RAND_MAX - 1.0f; }

float Math::IntervalRandom(float min, float max, float seed)
{
    const float r = Draw(seed);
    // The span is multiplied by r before the reciprocal, so the rounding can differ slightly from
    // min + (max - min) * UnitRandom().
    return min + (max - min) * r * INV_RAND_MAX;
}

float Math::FastSinLow(float x)
{
    const float y = x * x;
    return x * (1.0f + y * (-0.16605f + 0.00761f * y));
}

float Math::FastSinHigh(float x)
{
    const float y = x * x;
    return x * (1.0f + y * (-0.16666667f + y * (0.008333332f +
                y * (-0.000198409f + y * (2.7526e-06f - 2.39e-08f * y)))));
}

float Math::FastCosLow(float x)
{
    const float y = x * x;
    return 1.0f + y * (-0.4967f + 0.03705f * y);
}

float Math::FastCosHigh(float x)
{
    const float y = x * x;
    return 1.0f + y * (-0.5f + y * (0.04166664f +
                 y * (-0.0013888397f + y * (2.47609e-05f - 2.605e-07f * y))));
}

float Math::FastTanLow(float x)
{
    const float y = x * x;
    return x * (1.0f + y * (0.31755f + 0.2033f * y));
}

float Math::FastTanHigh(float x)
{
    const float y = x * x;
    return x * (1.0f + y * (0.3333314f + y * (0.1333924f + y * (0.05337406f +
                y * (0.02456509f + y * (0.002900525f + 0.009516809f * y))))));
}

// Uses asin x = pi/2 - acos x, so it shares FastArcCos's range and error.
float Math::FastArcSin(float x) { return HALF_PI - FastArcCos(x); }

float Math::FastArcCos(float x)
{
    // The sqrt(1 - x) factor makes x = 1 give exactly 0, while x = 0 gives 1.5707288, close to
    // pi/2.
    return std::sqrt(1.0f - x) * (1.5707288f + x * (-0.2121144f + x * (0.074261f - 0.0187293f * x)));
}

float Math::FastArcTanLow(float x)
{
    const float y = x * x;
    return x * (0.999866f + y * (-0.3302995f + y * (0.180141f + y * (-0.085133f + 0.0208351f * y))));
}

float Math::FastArcTanHigh(float x)
{
    const float y = x * x;
    return x * (1.0f + y * (-0.33333147f + y * (0.19993551f + y * (-0.142089f +
                y * (0.10656264f + y * (-0.07528964f + y * (0.042909615f +
                y * (-0.016165737f + 0.0028662258f * y))))))));
}

} // namespace Tnx
