// LimitEngine::process below the ceiling: the signal leaves latencySamples later, driven and
// otherwise untouched.

#include <gtest/gtest.h>

#include "LimitEngineTestSignals.h"

#include <string>

using namespace limittest;

namespace
{
struct SteadyCase
{
    const char* name;
    double sampleRate;
    int mode;
    bool truePeak;
    float thresholdDb;
    double amplitude;
};

class SteadySubCeilingSignal : public ::testing::TestWithParam<SteadyCase> {};

// Driven peaks at or below the ceiling (in LOUD below the soft-clip knee): the signal leaves
// exactly latencySamples later, multiplied by the drive and otherwise untouched, after exact
// silence while the look-ahead fills.
TEST_P (SteadySubCeilingSignal, LeavesDelayedAndDrivenOnly)
{
    const auto& c = GetParam();
    LimitEngine engine;
    prepareEngine (engine, c.sampleRate, 2, 512, makeSettings (c.mode, -1.0f, c.thresholdDb, c.truePeak));
    const int length = static_cast<int> (c.sampleRate / 2);
    const std::vector<Signal> input { sine (length, 441.0, c.sampleRate, c.amplitude),
                                      sine (length, 1234.0, c.sampleRate, c.amplitude, 1.0) };
    const auto output = render (engine, input, 512);

    const int latency = engine.latencySamples;
    const float drive = driveGain (c.thresholdDb);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < latency; ++i)
            ASSERT_EQ (bitsOf (output[ch][static_cast<size_t> (i)]), 0u) << "sample " << i;
        for (int i = latency; i < length; ++i)
            ASSERT_EQ (output[ch][static_cast<size_t> (i)], input[ch][static_cast<size_t> (i - latency)] * drive) << "sample " << i;
    }
    EXPECT_EQ (engine.meters.maxGainReductionDb.load(), 0.0f);
    EXPECT_EQ (engine.run.envelopes.gain[0], 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Table, SteadySubCeilingSignal, ::testing::Values (
    SteadyCase { "mixTruePeak48k",       48000.0, 1, true,   0.0f, 0.85 },
    SteadyCase { "mixSamplePeak44k1",    44100.0, 1, false,  0.0f, 0.88 },
    SteadyCase { "recordSafeDriven96k",  96000.0, 0, true,  -6.0f, 0.42 },
    SteadyCase { "loudBelowKnee48k",     48000.0, 2, true,   0.0f, 0.5 },
    SteadyCase { "loudDrivenBelowKnee192k", 192000.0, 2, false, -12.0f, 0.12 }),
    [] (const auto& row) { return std::string (row.param.name); });
} // namespace
