/*
 * Checks the engine's Math class: its constants bit for bit, ACos clamping, the three random
 * functions against the platform CRT generator, and the fast polynomial approximations against the
 * double-precision standard functions. The random tests predict each draw by reseeding
 * platform::crt with Srand and replaying Rand. They hold only while Math draws from that same
 * generator, so nothing may draw between a Math call and the replay that checks it.
 */
#include "engine/core/Math.h"

#include "platform/crt/Random.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>

using Tnx::Math;

namespace {

// Reinterprets the float's storage, so the constant checks compare exact encodings written as hex
// words rather than decimal literals that round.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

} // namespace

TEST(MathConstants, KeepTheirSinglePrecisionBitPatterns)
{
    // Formed in float from the values before them; DEG_TO_RAD is one unit in
    // the last place above the correctly rounded pi/180 (0x3C8EFA35).
    struct Case {
        const char* name;
        float value;
        std::uint32_t bits;
    };
    const Case cases[] = {
        {"PI", Math::PI, 0x40490FDBu},
        {"TWO_PI", Math::TWO_PI, 0x40C90FDBu},
        {"HALF_PI", Math::HALF_PI, 0x3FC90FDBu},
        {"INV_TWO_PI", Math::INV_TWO_PI, 0x3E22F983u},
        {"DEG_TO_RAD", Math::DEG_TO_RAD, 0x3C8EFA36u},
        {"RAD_TO_DEG", Math::RAD_TO_DEG, 0x42652EDFu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bits(c.value), c.bits) << c.name;
    }
    // Narrowing the double quotient does not reproduce the stored constant, so replacing
    // DEG_TO_RAD with that expression would change every degree conversion.
    EXPECT_NE(Bits(Math::DEG_TO_RAD), Bits(static_cast<float>(M_PI / 180.0)));
}

TEST(MathACos, ClampsOutsideTheDomain)
{
    struct Case {
        float x, expected;
    };
    // Inputs past either end, including 1.0000001f, the float just above 1, give 0 or PI. Inside
    // [-1, 1] the result must equal std::acos exactly, since EXPECT_EQ has no tolerance.
    const Case cases[] = {
        {1.0000001f, 0.0f}, {1.0f, 0.0f},        {5.0f, 0.0f},  {-1.0f, Math::PI},
        {-2.0f, Math::PI},  {0.0f, std::acos(0.0f)}, {0.5f, std::acos(0.5f)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Math::ACos(c.x), c.expected) << c.x;
    }
}

TEST(MathRandom, DrawsFromTheEngineGeneratorWithTheFixedScale)
{
    // Each function is r * K (K the float 1/32767) of the engine generator's
    // next value, or the stated affine form of it.
    struct Case {
        const char* name;
        std::function<float(float seed)> draw;
        std::function<float(int r)> expected;
    };
    // The expected lambdas repeat each function's float operations in the same order, because the
    // comparisons are exact and a regrouped product could round differently.
    const float k = 1.0f / 32767.0f;
    const Case cases[] = {
        {"unit", [](float s) { return Math::UnitRandom(s); }, [&](int r) { return static_cast<float>(r) * k; }},
        {"symmetric", [](float s) { return Math::SymmetricRandom(s); },
         [&](int r) { return static_cast<float>(r) * (2.0f * k) - 1.0f; }},
        {"interval", [](float s) { return Math::IntervalRandom(-3.0f, 5.0f, s); },
         [&](int r) { return -3.0f + 8.0f * static_cast<float>(r) * k; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A positive seed reseeds with its integer part: 3.7 acts as 3.
        const float first = c.draw(3.7f);
        platform::crt::Srand(3);
        // Reseeding with 3 after the draw replays the value Math consumed.
        EXPECT_EQ(first, c.expected(platform::crt::Rand()));
        // Seed 0 (and negative seeds) draw on without reseeding.
        platform::crt::Srand(11);
        const int r1 = platform::crt::Rand();
        const int r2 = platform::crt::Rand();
        // Rewinding to 11 makes the next two Math draws consume r1 and r2, so the -4 draw getting
        // r2 shows a negative seed neither reseeds nor restarts.
        platform::crt::Srand(11);
        EXPECT_EQ(c.draw(0.0f), c.expected(r1));
        EXPECT_EQ(c.draw(-4.0f), c.expected(r2));
        // Any positive seed reseeds, 0.5 with 0.
        const float fromHalf = c.draw(0.5f);
        platform::crt::Srand(0);
        EXPECT_EQ(fromHalf, c.expected(platform::crt::Rand()));
    }
}

TEST(MathRandom, EndsOfTheDrawMapExactlyAndSequencesRepeat)
{
    const float k = 1.0f / 32767.0f;
    // Pins the rounding of k. The checks after it show the largest draw, 32767, maps to exactly 1,
    // and the symmetric ends land exactly on -1 and 1.
    EXPECT_EQ(Bits(k), 0x38000100u);
    EXPECT_EQ(32767.0f * k, 1.0f);
    EXPECT_EQ(32767.0f * (2.0f * k) - 1.0f, 1.0f);
    EXPECT_EQ(0.0f * (2.0f * k) - 1.0f, -1.0f);

    float a[20], b[20];
    a[0] = Math::UnitRandom(1234.0f);
    for (int i = 1; i < 20; ++i) a[i] = Math::UnitRandom();
    b[0] = Math::UnitRandom(1234.0f);
    for (int i = 1; i < 20; ++i) b[i] = Math::UnitRandom();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(a[i], b[i]) << i;

    Math::UnitRandom(99.0f);
    // ASSERT_TRUE stops at the first value outside its closed range instead of reporting
    // thousands.
    for (int i = 0; i < 100000; ++i) {
        const float u = Math::UnitRandom();
        const float s = Math::SymmetricRandom();
        const float v = Math::IntervalRandom(2.0f, 7.0f);
        ASSERT_TRUE(u >= 0.0f && u <= 1.0f) << u;
        ASSERT_TRUE(s >= -1.0f && s <= 1.0f) << s;
        ASSERT_TRUE(v >= 2.0f && v <= 7.0f) << v;
    }
}

TEST(MathRandom, SeedsBeyondTheIntRangeReseedWithTheLargestInt)
{
    // 1e20 is past the int range, and the matching Srand argument is the largest 32-bit int.
    const float first = Math::UnitRandom(1e20f);
    platform::crt::Srand(2147483647u);
    EXPECT_EQ(first, static_cast<float>(platform::crt::Rand()) * (1.0f / 32767.0f));
}

TEST(MathApproximations, StayWithinTheirErrorBoundsOnTheirRanges)
{
    // The classic bounds of these polynomials, plus single-precision rounding
    // for the long ones.
    struct Case {
        const char* name;
        float (*fast)(float);
        double (*exact)(double);
        double low, high, bound;
    };
    const double quarter = M_PI / 4.0, half = M_PI / 2.0;
    const Case cases[] = {
        {"FastSinLow", Math::FastSinLow, std::sin, 0.0, half, 1.7e-4},
        {"FastSinHigh", Math::FastSinHigh, std::sin, 0.0, half, 2e-7},
        {"FastCosLow", Math::FastCosLow, std::cos, 0.0, half, 1.2e-3},
        {"FastCosHigh", Math::FastCosHigh, std::cos, 0.0, half, 2e-7},
        {"FastTanLow", Math::FastTanLow, std::tan, 0.0, quarter, 8.1e-4},
        {"FastTanHigh", Math::FastTanHigh, std::tan, 0.0, quarter, 2e-7},
        {"FastArcSin", Math::FastArcSin, std::asin, 0.0, 1.0, 7e-5},
        {"FastArcCos", Math::FastArcCos, std::acos, 0.0, 1.0, 7e-5},
        {"FastArcTanLow", Math::FastArcTanLow, std::atan, -1.0, 1.0, 1.2e-5},
        {"FastArcTanHigh", Math::FastArcTanHigh, std::atan, -1.0, 1.0, 1.5e-7},
    };
    const int samples = 20000;
    // Samples 20001 evenly spaced points, both ends included. x is rounded to float first and the
    // exact function is evaluated at that same float, so only the polynomial and its float
    // arithmetic count toward the error.
    for (const Case& c : cases) {
        double worst = 0.0;
        for (int i = 0; i <= samples; ++i) {
            const float x = static_cast<float>(c.low + (c.high - c.low) * i / samples);
            const double error = std::fabs(static_cast<double>(c.fast(x)) - c.exact(static_cast<double>(x)));
            if (error > worst) worst = error;
        }
        EXPECT_LE(worst, c.bound) << c.name;
    }
    // No range checks: outside the range the polynomial is simply evaluated.
    EXPECT_EQ(Math::FastSinLow(-1.0f), -Math::FastSinLow(1.0f));
    EXPECT_TRUE(std::isnan(Math::FastArcCos(2.0f)));
}
