// What matters most to a user of a brickwall limiter: whatever goes in, nothing comes out above
// the ceiling.

#include <gtest/gtest.h>

#include "LimitEngineTestSignals.h"

#include <string>
#include <tuple>

using namespace limittest;

namespace
{
using CeilingCase = std::tuple<int, float, float, bool>;   // mode, ceiling dB, threshold dB, dither

class OutputNeverExceedsCeiling : public ::testing::TestWithParam<CeilingCase> {};

// Three seconds of loud, transient-rich stereo: with dither off no sample exceeds c, with dither
// on none reaches the set ceiling 10^(ceiling / 20).
TEST_P (OutputNeverExceedsCeiling, OnLoudTransientMaterial)
{
    const auto [mode, ceilingDb, thresholdDb, dither] = GetParam();
    const double rate = 48000.0;
    LimitEngine engine;
    prepareEngine (engine, rate, 2, 512, makeSettings (mode, ceilingDb, thresholdDb, (mode + 1) % 3 != 0, dither, 30.0f, mode != 1));
    const int length = 3 * 48000;
    const auto seed = static_cast<std::uint32_t> (mode * 100 + static_cast<int> (-ceilingDb) * 10 - static_cast<int> (thresholdDb));
    const auto output = render (engine, { loudTransients (length, seed, rate), loudTransients (length, seed + 1, rate) }, 512);

    const float c = ceilingGain (ceilingDb);
    const double setCeiling = std::pow (10.0, ceilingDb / 20.0);
    for (const auto& channel : output)
    {
        ASSERT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float x) { return std::isfinite (x); }));
        if (dither)
            EXPECT_LT (peakOf (channel), setCeiling);
        else
            EXPECT_LE (peakOf (channel), c);
    }
    EXPECT_GT (engine.meters.maxGainReductionDb.load(), 0.0f);
}

std::string caseName (const ::testing::TestParamInfo<CeilingCase>& info)
{
    static const char* const modeNames[] = { "recordSafe", "mix", "loud" };
    return std::string (modeNames[std::get<0> (info.param)])
         + "Ceiling" + std::to_string (static_cast<int> (-std::get<1> (info.param)))
         + "Drive" + std::to_string (static_cast<int> (-std::get<2> (info.param)))
         + (std::get<3> (info.param) ? "Dither" : "");
}

INSTANTIATE_TEST_SUITE_P (EveryModeCeilingAndDrive, OutputNeverExceedsCeiling,
                          ::testing::Combine (::testing::Values (0, 1, 2),
                                              ::testing::Values (-12.0f, -1.0f, 0.0f),
                                              ::testing::Values (0.0f, -12.0f, -30.0f),
                                              ::testing::Bool()),
                          caseName);
} // namespace
