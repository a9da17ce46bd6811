// The rounding the dither uses to reach the 16-bit grid: halves away from zero, the sign of zero
// kept, bit for bit as roundf, for one sample and for a group of lanes.

#include "engine/dsp/SimdLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
using namespace limitdsp;

std::uint32_t bitsOfFloat (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

struct RoundingCase
{
    const char* name;
    float value;
    float expected;
};

class RoundsHalfAwayFromZero : public ::testing::TestWithParam<RoundingCase> {};

TEST_P (RoundsHalfAwayFromZero, AsRoundfForOneSampleAndEveryLane)
{
    const auto& c = GetParam();
    ASSERT_EQ (bitsOfFloat (std::roundf (c.value)), bitsOfFloat (c.expected));   // the table itself
    EXPECT_EQ (bitsOfFloat (roundHalfAway (c.value)), bitsOfFloat (c.expected));

    // Four lanes: the lane code is one template for every width.
    const Float4 rounded = roundHalfAway (splat<Float4> (c.value));
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ (bitsOfFloat (rounded[lane]), bitsOfFloat (c.expected)) << "lane " << lane;
}

INSTANTIATE_TEST_SUITE_P (Table, RoundsHalfAwayFromZero, ::testing::Values (
    RoundingCase { "floatBelowOneHalf",       0.49999997f,  0.0f },   // one half added would round up
    RoundingCase { "oneHalf",                 0.5f,         1.0f },
    RoundingCase { "minusOneHalf",           -0.5f,        -1.0f },
    RoundingCase { "floatBelowOneAndAHalf",   1.4999999f,   1.0f },
    RoundingCase { "oneAndAHalf",             1.5f,         2.0f },
    RoundingCase { "twoAndAHalf",             2.5f,         3.0f },   // not to even
    RoundingCase { "minusThreeTenths",       -0.3f,        -0.0f },   // the sign of zero stays
    RoundingCase { "plusZero",                0.0f,         0.0f },
    RoundingCase { "minusZero",              -0.0f,        -0.0f },
    RoundingCase { "topOfTheGrid",        32767.5f,     32768.0f },
    RoundingCase { "bottomOfTheGrid",    -32768.5f,    -32769.0f },
    RoundingCase { "justBelowAHalfStep", 12345.499f,    12345.0f }),
    [] (const auto& row) { return std::string (row.param.name); });
} // namespace
