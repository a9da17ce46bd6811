// LimitEngine::process on an isolated peak: the shape of the gain ramp that meets the ceiling.

#include <gtest/gtest.h>

#include "LimitEngineTestSignals.h"

#include <string>

using namespace limittest;

namespace
{
// One sample of magnitude p above the ceiling over a quiet carrier (2^-5, so that the gain can be
// read off the output exactly), true peak off: the gain falls along a straight line over the d
// output samples that end with the peak and reaches c / p exactly at it.
TEST (IsolatedPeak, GainRampsStraightDownToMeetTheCeiling)
{
    const double rate = 48000.0;
    LimitEngine engine;
    prepareEngine (engine, rate, 1, 512, makeSettings (1, -1.0f, 0.0f, false, false, 60.0f, false));
    const float carrier = 0x1p-5f;
    const float peak = 4.0f;
    const int at = 3000;
    Signal input (6000, carrier);
    input[at] = peak;
    const auto output = render (engine, { input }, 512)[0];

    const int d = engine.lookahead;
    const int latency = engine.latencySamples;
    const float c = ceilingGain (-1.0f);
    const float g = c / peak;
    const auto gainAt = [&] (int i) { return output[static_cast<size_t> (i)] / carrier; };

    EXPECT_EQ (gainAt (at + latency - d), 1.0f);
    for (int k = 1; k < d; ++k)
        EXPECT_NEAR (gainAt (at + latency - d + k), 1.0 - k * (1.0 - g) / d, 1e-6) << "ramp step " << k;
    EXPECT_NEAR (output[static_cast<size_t> (at + latency)], c, 2e-7);
    EXPECT_LE (output[static_cast<size_t> (at + latency)], c);
    EXPECT_EQ (output[static_cast<size_t> (at + latency)], std::min (peak * g, c));
    EXPECT_NEAR (engine.meters.maxGainReductionDb.load(), -20.0 * std::log10 (static_cast<double> (c) / peak), 1e-4);
}
} // namespace
