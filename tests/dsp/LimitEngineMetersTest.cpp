// LimitEngine meters: the peaks describe the last call, the gain reduction waits for its reader.

#include <gtest/gtest.h>

#include "LimitEngineTestSignals.h"

#include <string>

using namespace limittest;

namespace
{
// The peaks describe the most recent call (the input peak before the drive); the gain reduction
// is the largest since the reader last took it, raised only.
TEST (Meters, PeaksFollowEveryCallAndGainReductionWaitsForTheReader)
{
    LimitEngine engine;
    prepareEngine (engine, 48000.0, 1, 512, makeSettings (1, -1.0f, -6.0f, false));
    const float c = ceilingGain (-1.0f);

    // Each call gets a fresh buffer: process works in place.
    const auto callWith = [&] (int at, float value)
    {
        Signal buffer (512, 0.0f);
        buffer[static_cast<size_t> (at)] = value;
        float* p[2] = { buffer.data(), nullptr };
        engine.process (p, 1, 512);
    };

    callWith (100, 3.0f);   // driven to about 6, reduced by about 16 dB; leaves within the call
    EXPECT_EQ (engine.meters.inputPeak.load(), 3.0f);
    EXPECT_NEAR (engine.meters.outputPeak.load(), c, 1e-6);
    const float burstReduction = engine.meters.maxGainReductionDb.load();
    EXPECT_NEAR (burstReduction, 20.0 * std::log10 (3.0 * driveGain (-6.0f) / c), 1e-3);

    callWith (0, 0.0f);
    EXPECT_EQ (engine.meters.inputPeak.load(), 0.0f);
    EXPECT_EQ (engine.meters.outputPeak.load(), 0.0f);
    EXPECT_EQ (engine.meters.maxGainReductionDb.load(), burstReduction);

    for (int call = 0; call < 3; ++call)
    {
        callWith (200, 0.5f);   // driven to about 1.0, a reduction of about 1 dB
        EXPECT_EQ (engine.meters.inputPeak.load(), 0.5f);
        EXPECT_EQ (engine.meters.maxGainReductionDb.load(), burstReduction);
    }

    // Once taken, the next call raises it to what that call reduced (the gain is still on its
    // way back from the burst, so more than the mild peak alone asks for).
    EXPECT_EQ (engine.meters.maxGainReductionDb.exchange (0.0f), burstReduction);
    callWith (200, 0.5f);
    const float mildReduction = engine.meters.maxGainReductionDb.load();
    EXPECT_GT (mildReduction, 20.0 * std::log10 (0.5 * driveGain (-6.0f) / c) - 1e-3);
    EXPECT_LT (mildReduction, burstReduction);
}
} // namespace
