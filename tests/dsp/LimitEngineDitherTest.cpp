// The 16-bit TPDF dither: the draws of the POSIX drand48 generator in their order, the grid and
// the restart from the seed.

#include <gtest/gtest.h>

#include "LimitEngineTestSignals.h"

#include <cstdlib>

using namespace limittest;

namespace
{
constexpr float step = 1.0f / 32768.0f;

/** u of the libc generator for the engine's state, seeded 1234 (not srand48's seeding). */
class Drand48Draws
{
public:
    float next()
    {
        const auto bits = static_cast<std::uint32_t> (jrand48 (state));
        return static_cast<float> (bits) * 0x1p-32f;
    }

private:
    unsigned short state[3] = { 1234, 0, 0 };
};

// Silence in, dither on: every output sample is the dither alone, round(u1' - u2') steps with
// u' = min(u, 0.9999999), the draws taken per sample, channel 0 first, u1 before u2.
TEST (Dither, SilenceGivesTheGeneratorSequenceInItsOrder)
{
    LimitEngine engine;
    prepareEngine (engine, 48000.0, 2, 512, makeSettings (1, -1.0f, 0.0f, true, true));
    const auto output = render (engine, { Signal (5000, 0.0f), Signal (5000, 0.0f) }, 512);

    Drand48Draws draws;
    int nonZero = 0;
    for (size_t i = 0; i < 5000; ++i)
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const float u1 = std::min (draws.next(), 0.9999999f);
            const float u2 = std::min (draws.next(), 0.9999999f);
            const float expected = roundf (u1 - u2) * step;
            ASSERT_EQ (bitsOf (output[ch][i]), bitsOf (expected)) << "channel " << ch << " sample " << i;
            nonZero += output[ch][i] != 0.0f ? 1 : 0;
        }
    // Triangular noise of one step: |u1 - u2| >= 0.5 a quarter of the time.
    EXPECT_NEAR (nonZero / 10000.0, 0.25, 0.02);
}

TEST (Dither, MonoTakesTwoDrawsPerSample)
{
    LimitEngine engine;
    prepareEngine (engine, 44100.0, 1, 64, makeSettings (0, -1.0f, 0.0f, false, true));
    const auto output = render (engine, { Signal (1000, 0.0f) }, 37);
    Drand48Draws draws;
    for (size_t i = 0; i < 1000; ++i)
    {
        const float u1 = std::min (draws.next(), 0.9999999f);
        const float u2 = std::min (draws.next(), 0.9999999f);
        ASSERT_EQ (bitsOf (output[0][i]), bitsOf (roundf (u1 - u2) * step)) << "sample " << i;
    }
}

struct GridCase
{
    const char* name;
    int mode;
    float ceilingDb, thresholdDb;
};

class DitherGrid : public ::testing::TestWithParam<GridCase> {};

// Every dithered sample lies on the 16-bit grid and exceeds c by less than 1.5 steps, which keeps
// it below the set ceiling.
TEST_P (DitherGrid, OutputIsOnTheSixteenBitGridBelowTheSetCeiling)
{
    const auto& c = GetParam();
    LimitEngine engine;
    prepareEngine (engine, 48000.0, 2, 512, makeSettings (c.mode, c.ceilingDb, c.thresholdDb, true, true));
    const auto output = render (engine, { loudTransients (96000, 81, 48000.0), loudTransients (96000, 82, 48000.0) }, 512);
    const float ceiling = ceilingGain (c.ceilingDb);
    const double setCeiling = std::pow (10.0, c.ceilingDb / 20.0);
    for (const auto& channel : output)
        for (float o : channel)
        {
            const float steps = o * 32768.0f;
            ASSERT_EQ (steps, std::round (steps)) << o;
            ASSERT_LT (std::fabs (o), ceiling + 1.5f * step);
            ASSERT_LT (std::fabs (o), setCeiling);
        }
    EXPECT_GT (engine.meters.maxGainReductionDb.load(), 6.0f);
}

INSTANTIATE_TEST_SUITE_P (Table, DitherGrid, ::testing::Values (
    GridCase { "recordSafeAtZero", 0, 0.0f, -18.0f },
    GridCase { "mixAtMinusOne", 1, -1.0f, -12.0f },
    GridCase { "loudAtMinusTwelve", 2, -12.0f, -6.0f }),
    [] (const auto& row) { return std::string (row.param.name); });
} // namespace
