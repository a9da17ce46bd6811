// The K-weighted loudness of the output: 100 ms blocks over a window of R blocks.

#include <gtest/gtest.h>

#include "LimitEngineTestSignals.h"

using namespace limittest;

namespace
{
struct ToneCase
{
    const char* name;
    int channels;
    double expectedLufs;
};

class ToneLoudness : public ::testing::TestWithParam<ToneCase> {};

// 997 Hz at peak 0.5, no gain reduction, no dither: about -9.03 LUFS on one channel and 3 dB
// more on two, once the window holds only blocks of the tone.
TEST_P (ToneLoudness, MatchesTheReferenceReading)
{
    const auto& c = GetParam();
    LimitEngine engine;
    prepareEngine (engine, 48000.0, c.channels, 512, makeSettings (1, -1.0f, 0.0f, true, false));
    const int length = 48000 * 4;
    std::vector<Signal> input (static_cast<size_t> (c.channels), sine (length, 997.0, 48000.0, 0.5));
    render (engine, input, 512);
    EXPECT_EQ (engine.meters.maxGainReductionDb.load(), 0.0f);
    EXPECT_NEAR (engine.meters.loudnessLufs.load(), c.expectedLufs, 0.01);
}

INSTANTIATE_TEST_SUITE_P (Table, ToneLoudness, ::testing::Values (
    ToneCase { "oneChannel", 1, -9.03 },
    ToneCase { "twoChannels", 2, -6.02 }),
    [] (const auto& row) { return std::string (row.param.name); });

struct WindowCase
{
    const char* name;
    double sampleRate;
    int blockLength, blocks;
};

class LoudnessWindow : public ::testing::TestWithParam<WindowCase> {};

// A value is published at every block boundary and nowhere else; the first one after prepare
// averages that single block. After two blocks of tone and then silence, the reading falls to
// exactly -70 only once R + 1 silent blocks have passed: the first silent block still holds
// the tone's last samples (the output is delayed), so R silent blocks leave it in the window.
TEST_P (LoudnessWindow, HoldsTheLastRBlocks)
{
    const auto& c = GetParam();
    LimitEngine engine;
    prepareEngine (engine, c.sampleRate, 1, 512, makeSettings (1, -1.0f, 0.0f, true, false));
    const int b = c.blockLength;
    ASSERT_EQ (engine.blockLength, b);
    ASSERT_EQ (engine.loudnessRing.size(), static_cast<size_t> (c.blocks));

    std::vector<Signal> tone { sine (2 * b, 997.0, c.sampleRate, 0.5) };
    processInChunks (engine, tone, 1, [&] (int done)
    {
        if (done < b)
        {
            ASSERT_EQ (engine.meters.loudnessLufs.load(), -70.0f) << done;
        }
    });
    const float afterTone = engine.meters.loudnessLufs.load();
    EXPECT_GT (afterTone, -12.0f);

    std::vector<float> readings;   // after each silent block
    std::vector<Signal> silence { Signal (static_cast<size_t> (b), 0.0f) };
    for (int block = 1; block <= c.blocks + 1; ++block)
    {
        silence[0].assign (static_cast<size_t> (b), 0.0f);
        processInChunks (engine, silence, 512);
        readings.push_back (engine.meters.loudnessLufs.load());
    }
    const float lastToneBlockInWindow = readings[static_cast<size_t> (c.blocks - 2)];
    const float onlyTheTailInWindow = readings[static_cast<size_t> (c.blocks - 1)];
    EXPECT_GT (lastToneBlockInWindow, -30.0f);
    EXPECT_LT (onlyTheTailInWindow, lastToneBlockInWindow - 10.0f);
    EXPECT_GT (onlyTheTailInWindow, -70.0f);
    EXPECT_EQ (readings.back(), -70.0f);
}

INSTANTIATE_TEST_SUITE_P (Table, LoudnessWindow, ::testing::Values (
    WindowCase { "rate44k1", 44100.0, 4410, 28 },
    WindowCase { "rate48k", 48000.0, 4800, 31 },
    WindowCase { "rate96k", 96000.0, 9600, 61 }),
    [] (const auto& row) { return std::string (row.param.name); });

// The first reading after a prepare covers only the blocks since that prepare.
TEST (LoudnessWindow, RestartsAfterPrepare)
{
    LimitEngine engine;
    prepareEngine (engine, 48000.0, 1, 512, makeSettings (1, -1.0f, 0.0f, true, false));
    std::vector<Signal> loud { sine (48000, 997.0, 48000.0, 0.5) };
    processInChunks (engine, loud, 512);
    const float loudReading = engine.meters.loudnessLufs.load();

    engine.prepare (48000.0, 1, 512);
    EXPECT_EQ (engine.meters.loudnessLufs.load(), loudReading);
    std::vector<Signal> quiet { sine (4800, 997.0, 48000.0, 0.05) };
    processInChunks (engine, quiet, 512);
    // One block, 79 samples of it still the silence of the look-ahead: 20 dB down, a little less.
    EXPECT_NEAR (engine.meters.loudnessLufs.load(), loudReading - 20.0f + 10.0 * std::log10 ((4800.0 - 79.0) / 4800.0), 0.05);
}
} // namespace
