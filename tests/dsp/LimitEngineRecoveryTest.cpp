// Recovery from what the plain recursions would not survive: input samples that are not numbers
// or overflow the drive, and envelope steps too small for single precision.

#include <gtest/gtest.h>

#include "LimitEngineTestSignals.h"

#include <limits>
#include <string>
#include <tuple>

using namespace limittest;

namespace
{
struct OddSampleCase
{
    const char* name;
    float value;
    int mode;
    float thresholdDb;
    bool countsAsSilence;
};

class OddInputSamples : public ::testing::TestWithParam<OddSampleCase> {};

// A tone with odd samples scattered through one chunk: NaN and infinities (and values the drive
// would take beyond the float range) count as silence, meters included, so the run is bit for
// bit the run with zeros in their place; the output stays finite within the ceiling, nothing is
// reduced on their account, and the loudness reading is the tone's again once the window has
// passed. A huge finite value is limited like any other peak.
TEST_P (OddInputSamples, NeitherReachTheOutputNorStickInTheMeters)
{
    const auto& c = GetParam();
    const double rate = 48000.0;
    const int length = 480 * 512;   // five seconds in whole chunks
    const Signal tone = sine (length, 997.0, rate, 0.05 / driveGain (c.thresholdDb));   // below the ceiling once driven
    Signal odd = tone, zeroed = tone;
    for (int i : { 24000, 24001, 24100, 24333, 24511 })
    {
        odd[static_cast<size_t> (i)] = (i % 2 == 0) ? c.value : -c.value;
        zeroed[static_cast<size_t> (i)] = 0.0f;
    }

    const LimitSettings settings = makeSettings (c.mode, -12.0f, c.thresholdDb, true, false, 60.0f, true);
    LimitEngine withOdd, withZeros, clean;
    prepareEngine (withOdd, rate, 1, 512, settings);
    prepareEngine (withZeros, rate, 1, 512, settings);
    prepareEngine (clean, rate, 1, 512, settings);

    std::vector<Signal> a { odd }, b { zeroed }, t { tone };
    const float c12 = ceilingGain (-12.0f);
    float largestReduction = 0.0f;
    for (int start = 0; start < length; start += 512)
    {
        float* pa[2] = { a[0].data() + start, nullptr };
        float* pb[2] = { b[0].data() + start, nullptr };
        float* pt[2] = { t[0].data() + start, nullptr };
        withOdd.process (pa, 1, 512);
        withZeros.process (pb, 1, 512);
        clean.process (pt, 1, 512);
        ASSERT_TRUE (std::isfinite (withOdd.meters.inputPeak.load()));
        ASSERT_TRUE (std::isfinite (withOdd.meters.loudnessLufs.load()));
        largestReduction = std::max (largestReduction, withOdd.meters.maxGainReductionDb.exchange (0.0f));
        if (c.countsAsSilence)
        {
            ASSERT_EQ (withOdd.meters.inputPeak.load(), withZeros.meters.inputPeak.load()) << start;
            ASSERT_EQ (withOdd.meters.loudnessLufs.load(), withZeros.meters.loudnessLufs.load()) << start;
        }
    }

    for (float x : a[0])
    {
        ASSERT_TRUE (std::isfinite (x));
        ASSERT_LE (std::fabs (x), c12);
    }
    if (c.countsAsSilence)
    {
        EXPECT_TRUE (sameBits (a[0], b[0]));
        EXPECT_EQ (largestReduction, 0.0f);
    }
    else
    {
        EXPECT_GT (largestReduction, 100.0f);
    }
    EXPECT_NEAR (withOdd.meters.loudnessLufs.load(), clean.meters.loudnessLufs.load(), 0.01);
}

constexpr float infinity = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P (Table, OddInputSamples, ::testing::Values (
    OddSampleCase { "notANumberMix", std::numeric_limits<float>::quiet_NaN(), 1, 0.0f, true },
    OddSampleCase { "infinityMix", infinity, 1, 0.0f, true },
    OddSampleCase { "infinityLoud", infinity, 2, 0.0f, true },
    OddSampleCase { "notANumberRecordSafe", std::numeric_limits<float>::quiet_NaN(), 0, -30.0f, true },
    OddSampleCase { "overflowingTheDriveLoud", 3.0e38f, 2, -30.0f, true },
    OddSampleCase { "hugeButFiniteLoud", 1.0e37f, 2, -30.0f, false },
    OddSampleCase { "hugeButFiniteMix", 3.0e38f, 1, 0.0f, false }),
    [] (const auto& row) { return std::string (row.param.name); });

//==============================================================================
using HomecomingCase = std::tuple<int, double, float>;   // mode, rate, release ms

class EnvelopesComeHome : public ::testing::TestWithParam<HomecomingCase> {};

// After a burst of heavy limiting and a long quiet passage the gain is exactly 1 again: the
// output equals the driven input bit for bit and the gain-reduction meter reads 0. (In single
// precision a release step below half a float step would otherwise leave the gain short of 1
// for good, by about 0.1 dB with 1000 ms and automatic release at 48 kHz.)
TEST_P (EnvelopesComeHome, AfterABurstOfLimiting)
{
    const auto [mode, rate, releaseMs] = GetParam();
    LimitEngine engine;
    prepareEngine (engine, rate, 1, 512, makeSettings (mode, -1.0f, -3.0f, true, false, releaseMs, true));
    const float drive = driveGain (-3.0f);

    const auto burstLength = static_cast<int> (rate * 0.5);
    std::vector<Signal> burst { sine (burstLength, 440.0, rate, 3.0) };
    processInChunks (engine, burst, 512);
    ASSERT_GT (engine.meters.maxGainReductionDb.exchange (0.0f), 10.0f);

    // Quiet long enough for the slowest envelope: eight times the release, from deep down.
    const double quietSeconds = (mode != 0 && releaseMs >= 1000.0f) ? 40.0 : 4.0;
    const auto chunk = 4096;
    const auto quietChunks = static_cast<int> (quietSeconds * rate / chunk);
    const Signal quiet = sine (chunk, rate / 64.0, rate, 0.1);   // whole periods: every chunk the same
    for (int k = 0; k < quietChunks; ++k)
    {
        std::vector<Signal> io { quiet };
        processInChunks (engine, io, 512);
    }

    engine.meters.maxGainReductionDb.store (0.0f);
    std::vector<Signal> io { quiet };
    processInChunks (engine, io, 512);
    const Signal& out = io[0];
    const int latency = engine.latencySamples;
    for (int i = 0; i < chunk; ++i)
        ASSERT_EQ (out[static_cast<size_t> (i)], quiet[static_cast<size_t> ((i - latency + chunk) % chunk)] * drive) << "sample " << i;
    EXPECT_EQ (engine.meters.maxGainReductionDb.load(), 0.0f);
    EXPECT_EQ (engine.run.envelopes.gain[0], 1.0f);
    EXPECT_EQ (engine.run.envelopes.slow[0], 1.0f);
}

std::string homecomingName (const ::testing::TestParamInfo<HomecomingCase>& info)
{
    static const char* const modeNames[] = { "recordSafe", "mix", "loud" };
    return std::string (modeNames[std::get<0> (info.param)])
         + std::to_string (static_cast<int> (std::get<1> (info.param)))
         + "Hz" + std::to_string (static_cast<int> (std::get<2> (info.param))) + "ms";
}

INSTANTIATE_TEST_SUITE_P (EveryModeRateAndRelease, EnvelopesComeHome,
                          ::testing::Combine (::testing::Values (0, 1, 2),
                                              ::testing::Values (44100.0, 48000.0, 192000.0),
                                              ::testing::Values (1.0f, 1000.0f)),
                          homecomingName);
} // namespace
