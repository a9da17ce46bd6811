// LimitEngine::process with true peak on: peaks between samples are caught.

#include <gtest/gtest.h>

#include "LimitEngineTestSignals.h"

#include <string>

using namespace limittest;

namespace
{
// A tone at a quarter of the rate whose crests fall between samples: the samples stay at 0.707
// of the crest, below the ceiling, while the waveform between them reaches above it.
TEST (TruePeak, CatchesAnInterSamplePeakThatSamplePeakMisses)
{
    const double rate = 48000.0;
    const int length = 24000;
    const Signal input = sine (length, rate / 4.0, rate, 1.0, M_PI / 4.0);
    const float c = ceilingGain (-1.0f);
    ASSERT_LT (peakOf (input), c);

    LimitEngine samplePeak;
    prepareEngine (samplePeak, rate, 1, 512, makeSettings (1, -1.0f, 0.0f, false));
    const auto untouched = render (samplePeak, { input }, 512)[0];
    EXPECT_EQ (samplePeak.meters.maxGainReductionDb.load(), 0.0f);
    for (int i = samplePeak.latencySamples; i < length; ++i)
        ASSERT_EQ (untouched[static_cast<size_t> (i)], input[static_cast<size_t> (i - samplePeak.latencySamples)]);

    LimitEngine truePeak;
    prepareEngine (truePeak, rate, 1, 512, makeSettings (1, -1.0f, 0.0f, true));
    const auto reduced = render (truePeak, { input }, 512)[0];
    // The crest of 1.0 is brought down to the ceiling, a reduction of at least 1 dB (the
    // interpolator's own ripple at a quarter of the rate adds a little), so the samples end at
    // or below c / sqrt 2.
    EXPECT_GE (truePeak.meters.maxGainReductionDb.load(), -20.0 * std::log10 (c) - 0.01);
    EXPECT_LT (truePeak.meters.maxGainReductionDb.load(), -20.0 * std::log10 (c) + 0.25);
    const float settled = peakOf (reduced, static_cast<size_t> (length / 2));
    EXPECT_LE (settled, c * M_SQRT1_2);
    EXPECT_GT (settled, 0.96 * c * M_SQRT1_2);
}
} // namespace
