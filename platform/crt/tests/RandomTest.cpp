/*
 * Checks Rand against the C standard's portable generator: a fixed sequence from seed 1, the same
 * values again after reseeding, and 200000 draws that stay inside 0..RandMax and come within 10 of
 * both ends.
 */
#include "platform/crt/Random.h"

#include <gtest/gtest.h>

#include <vector>

using platform::crt::Rand;
using platform::crt::RandMax;
using platform::crt::Srand;

TEST(Random, FollowsThePortableSequenceOfTheCStandard)
{
    // Seed 1 is also the state before any Srand.
    Srand(1);
    // First value: 1 * 1103515245 + 12345 = 1103527590, and 1103527590 / 65536 = 16838, which is
    // below 32768.
    const std::vector<int> expected = {16838, 5758, 10113, 17515, 31051};
    for (int value : expected)
        EXPECT_EQ(Rand(), value);
}

TEST(Random, SameSeedRepeatsTheSequence)
{
    Srand(12345);
    std::vector<int> first;
    for (int i = 0; i < 100; ++i)
        first.push_back(Rand());
    Srand(12345);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(Rand(), first[i]) << "at " << i;
}

TEST(Random, StaysInFifteenBitsAndUsesThemAll)
{
    // A unit random of Rand() / RandMax must never exceed 1.
    Srand(7);
    int lowest = RandMax;
    int highest = 0;
    for (int i = 0; i < 200000; ++i) {
        const int value = Rand();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, RandMax);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_EQ(RandMax, 32767);
    // Values below 10 and above 32757 show that both the low and the high end of the 15 bits are
    // reached.
    EXPECT_LT(lowest, 10);
    EXPECT_GT(highest, RandMax - 10);
}
