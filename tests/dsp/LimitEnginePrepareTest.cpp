// LimitEngine::prepare: the sizes that follow from the rate, the limits on bad arguments, the
// interpolator taps and the reset.

#include <gtest/gtest.h>

#include "LimitEngineTestSignals.h"

#include <limits>
#include <string>

using namespace limittest;

namespace
{
struct RateCase
{
    const char* name;
    double sampleRate;
    int lookahead, latency, windowTail, blockLength, loudnessBlocks;
};

class PrepareSizes : public ::testing::TestWithParam<RateCase> {};

TEST_P (PrepareSizes, FollowTheRate)
{
    const auto& c = GetParam();
    LimitEngine engine;
    // Each row differs only in rate; two channels and a 512-sample block are held fixed so that
    // only the rate-derived sizes vary.
    engine.prepare (c.sampleRate, 2, 512);

    EXPECT_EQ (engine.sampleRate, c.sampleRate);
    EXPECT_EQ (engine.lookahead, c.lookahead);
    EXPECT_EQ (engine.truePeakCentre, 8);
    EXPECT_EQ (engine.latencySamples, c.latency);
    EXPECT_EQ (engine.windowTail.size(), static_cast<size_t> (c.windowTail));
    EXPECT_EQ (engine.movingAverageRing.size(), static_cast<size_t> (c.lookahead));
    // The running sum starts at the look-ahead count, one unit per ring slot; for example 72 at 48
    // kHz, 144 at 96 kHz.
    EXPECT_EQ (engine.run.average.sum, static_cast<double> (c.lookahead));
    EXPECT_EQ (engine.blockLength, c.blockLength);
    EXPECT_EQ (engine.loudnessRing.size(), static_cast<size_t> (c.loudnessBlocks));
    for (int ch = 0; ch < 2; ++ch)
    {
        // The look-ahead and room for a whole chunk behind it.
        EXPECT_GE (engine.delayLines[static_cast<size_t> (ch)].size(), static_cast<size_t> (c.latency + 512));
    }
}

// In every row the latency is the look-ahead plus 7, the window tail is the look-ahead minus 1,
// and the block length is a tenth of the rate. The look-ahead is 1.5 ms of samples, 72 at 48 kHz,
// except at 4 kHz, where 6 samples is raised to 8.
INSTANTIATE_TEST_SUITE_P (Table, PrepareSizes, ::testing::Values (
    RateCase { "rate44k1",   44100.0,  66,  73,  65,  4410,  28 },
    RateCase { "rate48k",   48000.0,  72,  79,  71,  4800,  31 },
    RateCase { "rate88k2",   88200.0, 132, 139, 131,  8820,  56 },
    RateCase { "rate96k",   96000.0, 144, 151, 143,  9600,  61 },
    RateCase { "rate192k",  192000.0, 288, 295, 287, 19200, 121 },
    RateCase { "rate4kRaisedToMinimumLookahead", 4000.0, 8, 15, 7, 400, 3 }),
    [] (const auto& row) { return std::string (row.param.name); });

// One request to prepare, paired with the rate, channel count and block size the engine is
// expected to keep after limiting them.
struct ArgumentCase
{
    const char* name;
    double sampleRate;
    int channels, maxBlockSize;
    double expectedRate;
    int expectedChannels, expectedBlockSize;
};

class PrepareArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P (PrepareArguments, AreLimited)
{
    const auto& c = GetParam();
    LimitEngine engine;
    engine.prepare (c.sampleRate, c.channels, c.maxBlockSize);
    EXPECT_EQ (engine.sampleRate, c.expectedRate);
    EXPECT_EQ (engine.numChannels, c.expectedChannels);
    EXPECT_EQ (engine.maxBlockSize, c.expectedBlockSize);
    // Only rows that end at 48 kHz check the latency. It must equal the 79 of a genuine 48 kHz
    // prepare, so the fallback rate also drives the derived sizes.
    if (c.expectedRate == 48000.0)
    {
        EXPECT_EQ (engine.latencySamples, 79);
    }
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Zero, negative, NaN and infinite rates all fall back to 48000. Channels are held to 1 or 2: 0
// and -3 become 1, and 6 becomes 2. Block sizes below 16, such as 8 and -5, become 16. A valid
// mono 22050 Hz request with block 16 passes unchanged.
INSTANTIATE_TEST_SUITE_P (Table, PrepareArguments, ::testing::Values (
    ArgumentCase { "zeroRate",           0.0, 2, 512, 48000.0, 2, 512 },
    ArgumentCase { "negativeRate",      -1.0, 2, 512, 48000.0, 2, 512 },
    ArgumentCase { "nanRate",            nan, 2, 512, 48000.0, 2, 512 },
    ArgumentCase { "infiniteRate",  infinity, 2, 512, 48000.0, 2, 512 },
    ArgumentCase { "noChannelsTinyBlock", 48000.0, 0, 8, 48000.0, 1, 16 },
    ArgumentCase { "sixChannels",     48000.0, 6, 512, 48000.0, 2, 512 },
    ArgumentCase { "negativeEverything", 48000.0, -3, -5, 48000.0, 1, 16 },
    ArgumentCase { "monoSmallestBlock", 22050.0, 1, 16, 22050.0, 1, 16 }),
    [] (const auto& row) { return std::string (row.param.name); });

// Three rows of 16 taps each. Every row must sum to 1, so a constant input comes out unchanged.
// The middle row is symmetric, and the outer rows are reversals of each other.
TEST (InterpolationTaps, RowsPassDirectCurrentAndMirror)
{
    LimitEngine engine;
    engine.prepare (48000.0, 2, 512);
    const auto& taps = engine.interpolationTaps;
    for (int k = 0; k < 3; ++k)
    {
        double sum = 0.0;
        for (float tap : taps[k])
            sum += tap;
        EXPECT_NEAR (sum, 1.0, 1e-6) << "row " << k;
    }
    for (int j = 0; j < 16; ++j)
    {
        EXPECT_EQ (taps[1][j], taps[1][15 - j]) << "tap " << j;
        EXPECT_EQ (taps[0][j], taps[2][15 - j]) << "tap " << j;
    }
}

// Tap j weighs the sample j samples older than the newest; row k must then land on the point
// (k + 1) / 4 of a sample after the sample 8 samples old. A slow sine shows where it lands.
TEST (InterpolationTaps, RowsInterpolateBetweenTheCentreSampleAndTheNextNewer)
{
    LimitEngine engine;
    engine.prepare (48000.0, 1, 512);
    // At 50 samples per cycle the sine is smooth enough for 16 taps to track it within 2e-3.
    const double w = 2.0 * M_PI * 0.02;   // 0.02 cycles per sample
    for (int newest = 20; newest < 40; ++newest)
        for (int k = 0; k < 3; ++k)
        {
            double value = 0.0;
            for (int j = 0; j < 16; ++j)
                value += engine.interpolationTaps[k][j] * std::sin (w * (newest - j) + 0.3);
            // For newest 30, row 0 targets position 22.25, row 1 targets 22.5 and row 2 targets
            // 22.75.
            const double position = newest - 8 + (k + 1) * 0.25;
            EXPECT_NEAR (value, std::sin (w * position + 0.3), 2e-3) << "row " << k << " newest " << newest;
        }
}

TEST (Prepare, ResetsTheSignalHistoryButKeepsMetersAndSettings)
{
    LimitEngine engine;
    engine.prepare (48000.0, 2, 512);
    engine.settings = makeSettings (2, -3.0f, -20.0f, true, true, 500.0f, false);
    std::vector<Signal> io { loudTransients (48000, 3, 48000.0), loudTransients (48000, 4, 48000.0) };
    // A second of loud stereo audio fills every meter, envelope and history buffer, so the later
    // prepare has real state to clear.
    processInChunks (engine, io, 512);
    const float inputPeak = engine.meters.inputPeak.load();
    const float outputPeak = engine.meters.outputPeak.load();
    const float reduction = engine.meters.maxGainReductionDb.load();
    const float loudness = engine.meters.loudnessLufs.load();
    // Both meters must have moved, the reduction above 0 and the loudness away from -70.
    // Otherwise, the checks that they survive the reset would pass trivially.
    ASSERT_GT (reduction, 0.0f);
    ASSERT_NE (loudness, -70.0f);

    // The new rate, channel count and block size all differ, so every rate-derived size has to be
    // rebuilt.
    engine.prepare (96000.0, 1, 256);

    EXPECT_EQ (engine.meters.inputPeak.load(), inputPeak);
    EXPECT_EQ (engine.meters.outputPeak.load(), outputPeak);
    EXPECT_EQ (engine.meters.maxGainReductionDb.load(), reduction);
    EXPECT_EQ (engine.meters.loudnessLufs.load(), loudness);
    EXPECT_EQ (engine.settings.mode, 2);
    EXPECT_EQ (engine.settings.ceilingDb, -3.0f);
    EXPECT_EQ (engine.settings.releaseMs, 500.0f);

    EXPECT_EQ (engine.run.envelopes.gain[0], 1.0f);
    EXPECT_EQ (engine.run.envelopes.slow[0], 1.0f);
    // 144 is the 96 kHz look-ahead from the rate table, so the running sum follows the new rate
    // rather than the old one.
    EXPECT_EQ (engine.run.average.sum, 144.0);
    EXPECT_EQ (engine.sampleCounter, 0);
    for (float tail : engine.windowTail)
        ASSERT_EQ (tail, std::numeric_limits<float>::infinity());   // no sample before the first
    // The dither state is reseeded to 1234 on every prepare, which makes repeated runs
    // bit-identical.
    EXPECT_EQ (engine.run.ditherState, 1234u);
    EXPECT_EQ (engine.run.blockCount, 0);
    EXPECT_EQ (engine.ringFill, 0);
    EXPECT_EQ (engine.run.blockEnergy, 0.0);
    for (const auto& line : engine.delayLines)
        for (float x : line)
            ASSERT_EQ (x, 0.0f);
    // The filter state of both the shelf stage and the high-pass stage is cleared for every
    // channel, while their coefficients are rebuilt for the new rate.
    for (const auto& stages : { engine.shelfStage, engine.highPassStage })
        for (const auto& stage : stages)
        {
            EXPECT_EQ (stage.z1, 0.0);
            EXPECT_EQ (stage.z2, 0.0);
        }
}

// At 48 kHz the coefficients must match the tabulated values within 1e-9. The high-pass numerator
// is exactly 1, -2, 1.
TEST (Prepare, GivesTheTabulatedKWeightingAt48k)
{
    LimitEngine engine;
    engine.prepare (48000.0, 2, 512);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& shelf = engine.shelfStage[static_cast<size_t> (ch)];
        const auto& highPass = engine.highPassStage[static_cast<size_t> (ch)];
        EXPECT_NEAR (shelf.b0, 1.5351248596, 1e-9);
        EXPECT_NEAR (shelf.b1, -2.6916961894, 1e-9);
        EXPECT_NEAR (shelf.b2, 1.1983928109, 1e-9);
        EXPECT_NEAR (shelf.a1, -1.6906592932, 1e-9);
        EXPECT_NEAR (shelf.a2, 0.7324807742, 1e-9);
        EXPECT_EQ (highPass.b0, 1.0);
        EXPECT_EQ (highPass.b1, -2.0);
        EXPECT_EQ (highPass.b2, 1.0);
        EXPECT_NEAR (highPass.a1, -1.9900474548, 1e-9);
        EXPECT_NEAR (highPass.a2, 0.9900722504, 1e-9);
    }
}
} // namespace
