// LimitEngine::process per mode: the release each mode uses and the LOUD soft clip.

#include <gtest/gtest.h>

#include "LimitEngineTestSignals.h"

#include <string>

using namespace limittest;

namespace
{
struct ReleaseCase
{
    const char* name;
    float releaseMs;
    bool autoRelease;
};

class ModeRelease : public ::testing::TestWithParam<ReleaseCase> {};

// RECORD SAFE always releases in 40 ms with automatic release: whatever the settings say, it
// limits exactly as MIX set to 40 ms and automatic release.
TEST_P (ModeRelease, RecordSafeIgnoresReleaseAndAuto)
{
    const auto& c = GetParam();
    const std::vector<Signal> input { loudTransients (96000, 11, 48000.0), loudTransients (96000, 12, 48000.0) };

    LimitEngine recordSafe, mix;
    prepareEngine (recordSafe, 48000.0, 2, 512, makeSettings (0, -1.0f, -6.0f, true, false, c.releaseMs, c.autoRelease));
    prepareEngine (mix, 48000.0, 2, 512, makeSettings (1, -1.0f, -6.0f, true, false, 40.0f, true));
    const auto a = render (recordSafe, input, 512);
    const auto b = render (mix, input, 512);
    EXPECT_TRUE (sameBits (a[0], b[0]) && sameBits (a[1], b[1]));
    EXPECT_GT (recordSafe.meters.maxGainReductionDb.load(), 6.0f);
}

// LOUD releases in 0.6 x releaseMs, the 1 ms floor applied after the factor: it limits exactly as
// MIX given 0.6 x releaseMs does, once its soft clip is taken out of the comparison (MIX gets the
// soft-clipped input).
TEST_P (ModeRelease, LoudReleasesInSixTenthsOfTheSetTime)
{
    const auto& c = GetParam();
    const float ceilingDb = -1.0f;
    std::vector<Signal> input { loudTransients (96000, 21, 48000.0), loudTransients (96000, 22, 48000.0) };
    std::vector<Signal> clipped = input;
    for (auto& channel : clipped)
        for (auto& x : channel)
            x = softClipped (x, ceilingGain (ceilingDb));

    LimitEngine loud, mix;
    prepareEngine (loud, 48000.0, 2, 512, makeSettings (2, ceilingDb, 0.0f, true, false, c.releaseMs, c.autoRelease));
    prepareEngine (mix, 48000.0, 2, 512, makeSettings (1, ceilingDb, 0.0f, true, false, c.releaseMs * 0.6f, c.autoRelease));
    const auto a = render (loud, input, 512);
    const auto b = render (mix, clipped, 512);
    EXPECT_TRUE (sameBits (a[0], b[0]) && sameBits (a[1], b[1]));
    EXPECT_GT (loud.meters.maxGainReductionDb.load(), 3.0f);
}

INSTANTIATE_TEST_SUITE_P (Table, ModeRelease, ::testing::Values (
    ReleaseCase { "fastestWithoutAuto", 1.0f, false },
    ReleaseCase { "defaultWithAuto", 60.0f, true },
    ReleaseCase { "slowWithoutAuto", 1000.0f, false }),
    [] (const auto& row) { return std::string (row.param.name); });

// With the floor applied before the factor, LOUD at 1 ms would release in 0.6 ms, which differs
// from 1 ms; a release of 1.7 ms (above the floor before, below it after) tells them apart.
TEST (ModeRelease, LoudFloorComesAfterTheFactor)
{
    std::vector<Signal> input { loudTransients (96000, 31, 48000.0) };
    std::vector<Signal> clipped = input;
    for (auto& x : clipped[0])
        x = softClipped (x, ceilingGain (-1.0f));

    LimitEngine loud, mixAtFloor, mixAtFactor;
    prepareEngine (loud, 48000.0, 1, 512, makeSettings (2, -1.0f, 0.0f, true, false, 1.0f, false));
    prepareEngine (mixAtFloor, 48000.0, 1, 512, makeSettings (1, -1.0f, 0.0f, true, false, 1.0f, false));
    const auto a = render (loud, input, 512);
    const auto b = render (mixAtFloor, clipped, 512);
    EXPECT_TRUE (sameBits (a[0], b[0]));
}

//==============================================================================
struct ClipCase
{
    const char* name;
    float input;
};

class SoftClip : public ::testing::TestWithParam<ClipCase> {};

// LOUD, ceiling 0 dB (c = 0.9995), no drive: a steady level passes the soft clip and, staying
// below c after it, leaves the limiter untouched; so the output shows the soft clip exactly.
TEST_P (SoftClip, ShapesLevelsAboveTheKneeOnly)
{
    const float x = GetParam().input;
    const float c = ceilingGain (0.0f);
    LimitEngine engine;
    prepareEngine (engine, 48000.0, 1, 512, makeSettings (2, 0.0f, 0.0f, false));
    const auto output = render (engine, { Signal (2048, x) }, 512)[0];

    const float expected = softClipped (x, c);
    ASSERT_LE (std::fabs (expected), c);
    EXPECT_EQ (output[1000], expected);
    if (std::fabs (x) <= 0.6f * c)
    {
        EXPECT_EQ (output[1000], x);
    }
    else
    {
        EXPECT_LT (std::fabs (output[1000]), std::fabs (x));
        EXPECT_EQ (std::signbit (output[1000]), std::signbit (x));
    }
    EXPECT_EQ (engine.meters.maxGainReductionDb.load(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Table, SoftClip, ::testing::Values (
    ClipCase { "wellBelowKnee", 0.3f },
    ClipCase { "atKnee", 0.6f * ceilingGain (0.0f) },
    ClipCase { "justAboveKnee", 0.62f },
    ClipCase { "highLevel", 0.9f },
    ClipCase { "negativeHighLevel", -0.85f }),
    [] (const auto& row) { return std::string (row.param.name); });

// Far above the ceiling the soft clip takes off only part: the driven value approaches
// 0.65 |x| + 0.63 c, and the limiter does the rest. The delay line holds the soft-clipped value.
TEST (SoftClip, CompressesLargeLevelsOnlyPartly)
{
    const float c = ceilingGain (-1.0f);
    LimitEngine engine;
    prepareEngine (engine, 48000.0, 1, 512, makeSettings (2, -1.0f, 0.0f, true));
    const float x = 50.0f * c;
    Signal input (64, x);
    input[63] = -x;
    render (engine, { input }, 64);
    const float* const line = engine.delayLines[0].data() + engine.delayStart[0];
    const auto newest = static_cast<size_t> (engine.latencySamples - 1);   // the look-ahead ends with the newest sample
    EXPECT_NEAR (line[newest], -(0.65f * x + 0.63f * c), 0.001f * x);
    EXPECT_EQ (line[newest], -softClipped (x, c));
    EXPECT_EQ (line[newest - 1], softClipped (x, c));
}
} // namespace
