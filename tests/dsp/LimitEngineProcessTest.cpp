// LimitEngine::process: the delay, the gain ramp, the detector, the modes, the call contract and
// the meters.

#include <gtest/gtest.h>

#include "LimitEngineTestSignals.h"

#if RIR_COUNT_ALLOCATIONS
 #include "support/AllocationCounter.h"
#endif

#include <string>

using namespace limittest;

namespace
{
//==============================================================================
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
    EXPECT_EQ (engine.gainEnvelope, 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Table, SteadySubCeilingSignal, ::testing::Values (
    SteadyCase { "mixTruePeak48k",       48000.0, 1, true,   0.0f, 0.85 },
    SteadyCase { "mixSamplePeak44k1",    44100.0, 1, false,  0.0f, 0.88 },
    SteadyCase { "recordSafeDriven96k",  96000.0, 0, true,  -6.0f, 0.42 },
    SteadyCase { "loudBelowKnee48k",     48000.0, 2, true,   0.0f, 0.5 },
    SteadyCase { "loudDrivenBelowKnee192k", 192000.0, 2, false, -12.0f, 0.12 }),
    [] (const auto& row) { return std::string (row.param.name); });

//==============================================================================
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

//==============================================================================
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

//==============================================================================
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
    const auto& line = engine.delayLines[0];
    const auto newest = static_cast<size_t> (engine.latencySamples - 1);   // the look-ahead ends with the newest sample
    EXPECT_NEAR (line[newest], -(0.65f * x + 0.63f * c), 0.001f * x);
    EXPECT_EQ (line[newest], -softClipped (x, c));
    EXPECT_EQ (line[newest - 1], softClipped (x, c));
}

//==============================================================================
// Cutting the audio into chunks of 1, 16 or 512 samples changes no output sample, no loudness
// value and no gain-reduction maximum (read at every 512-sample boundary).
TEST (Chunking, ChangesNoOutputAndNoMeter)
{
    const double rate = 48000.0;
    const int length = 3 * 48000;
    const std::vector<Signal> input { loudTransients (length, 41, rate), loudTransients (length, 42, rate) };
    const LimitSettings settings = makeSettings (2, -1.0f, -9.0f, true, true, 150.0f, true);

    struct Run { std::vector<Signal> output; std::vector<float> loudness, reduction; };
    const auto run = [&] (int chunk)
    {
        LimitEngine engine;
        prepareEngine (engine, rate, 2, 512, settings);
        Run r;
        r.output = input;
        processInChunks (engine, r.output, chunk, [&] (int done)
        {
            if (done % 512 == 0)
            {
                r.loudness.push_back (engine.meters.loudnessLufs.load());
                r.reduction.push_back (engine.meters.maxGainReductionDb.exchange (0.0f));
            }
        });
        return r;
    };

    const Run whole = run (512);
    for (int chunk : { 1, 16 })
    {
        const Run cut = run (chunk);
        EXPECT_TRUE (sameBits (cut.output[0], whole.output[0]) && sameBits (cut.output[1], whole.output[1])) << chunk;
        EXPECT_EQ (cut.loudness, whole.loudness) << chunk;
        EXPECT_EQ (cut.reduction, whole.reduction) << chunk;
    }
    EXPECT_GT (*std::max_element (whole.reduction.begin(), whole.reduction.end()), 6.0f);
}

// The same input and settings give the same output after every prepare, dither included.
TEST (Prepare, MakesEveryRunBitIdentical)
{
    const std::vector<Signal> input { loudTransients (48000, 51, 48000.0), loudTransients (48000, 52, 48000.0) };
    const LimitSettings settings = makeSettings (1, -0.5f, -12.0f, true, true, 20.0f, true);
    LimitEngine engine;
    prepareEngine (engine, 48000.0, 2, 512, settings);
    const auto first = render (engine, input, 512);
    const float loudnessAfterFirst = engine.meters.loudnessLufs.load();
    engine.prepare (48000.0, 2, 512);
    const auto second = render (engine, input, 512);
    EXPECT_TRUE (sameBits (first[0], second[0]) && sameBits (first[1], second[1]));
    EXPECT_EQ (engine.meters.loudnessLufs.load(), loudnessAfterFirst);

    engine.prepare (44100.0, 2, 256);   // another rate in between
    engine.prepare (48000.0, 2, 512);
    const auto third = render (engine, input, 512);
    EXPECT_TRUE (sameBits (first[0], third[0]) && sameBits (first[1], third[1]));
}

//==============================================================================
TEST (CallContract, ProcessesAtMostMaxBlockSizeSamples)
{
    const Signal input = loudTransients (100, 61, 48000.0);
    LimitEngine whole, longer;
    prepareEngine (whole, 48000.0, 1, 64, makeSettings (1));
    prepareEngine (longer, 48000.0, 1, 64, makeSettings (1));
    Signal a (input.begin(), input.begin() + 64), b = input;
    float* pa[2] = { a.data(), nullptr };
    float* pb[2] = { b.data(), nullptr };
    whole.process (pa, 1, 64);
    longer.process (pb, 1, 100);
    EXPECT_TRUE (sameBits (a, Signal (b.begin(), b.begin() + 64)));
    EXPECT_TRUE (sameBits (Signal (b.begin() + 64, b.end()), Signal (input.begin() + 64, input.end())));
    EXPECT_EQ (longer.sampleCounter, 64);
}

TEST (CallContract, MonoEngineLeavesTheSecondChannelAlone)
{
    const Signal left = loudTransients (4096, 62, 48000.0), right = loudTransients (4096, 63, 48000.0);
    LimitEngine mono, offeredTwo;
    prepareEngine (mono, 48000.0, 1, 512, makeSettings (1, -1.0f, -12.0f));
    prepareEngine (offeredTwo, 48000.0, 1, 512, makeSettings (1, -1.0f, -12.0f));
    const auto a = render (mono, { left }, 512);
    const auto b = render (offeredTwo, { left, right }, 512);
    EXPECT_TRUE (sameBits (a[0], b[0]));
    EXPECT_TRUE (sameBits (b[1], right));
}

TEST (CallContract, EmptyCallClearsThePeaksAndChangesNothingElse)
{
    const Signal input = loudTransients (8192, 64, 48000.0);
    LimitEngine plain, withEmptyCalls;
    prepareEngine (plain, 48000.0, 1, 512, makeSettings (1, -1.0f, -12.0f, true, true));
    prepareEngine (withEmptyCalls, 48000.0, 1, 512, makeSettings (1, -1.0f, -12.0f, true, true));
    Signal a = input, b = input;
    for (int start = 0; start < 8192; start += 512)
    {
        float* pa[2] = { a.data() + start, nullptr };
        float* pb[2] = { b.data() + start, nullptr };
        plain.process (pa, 1, 512);
        withEmptyCalls.process (pb, 1, 512);
        ASSERT_GT (withEmptyCalls.meters.inputPeak.load(), 0.0f);
        const float reduction = withEmptyCalls.meters.maxGainReductionDb.load();
        const float loudness = withEmptyCalls.meters.loudnessLufs.load();
        withEmptyCalls.process (pb, 1, 0);
        EXPECT_EQ (withEmptyCalls.meters.inputPeak.load(), 0.0f);
        EXPECT_EQ (withEmptyCalls.meters.outputPeak.load(), 0.0f);
        EXPECT_EQ (withEmptyCalls.meters.maxGainReductionDb.load(), reduction);
        EXPECT_EQ (withEmptyCalls.meters.loudnessLufs.load(), loudness);
    }
    EXPECT_TRUE (sameBits (a, b));
}

//==============================================================================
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

//==============================================================================
#if RIR_COUNT_ALLOCATIONS
struct AllocationCase
{
    const char* name;
    int channels, chunk, mode;
    bool truePeak, dither;
};

class RealTimeSafety : public ::testing::TestWithParam<AllocationCase> {};

TEST_P (RealTimeSafety, ProcessAllocatesAndFreesNothing)
{
    const auto& c = GetParam();
    LimitEngine engine;
    prepareEngine (engine, 48000.0, c.channels, 512, makeSettings (c.mode, -1.0f, -12.0f, c.truePeak, c.dither));
    std::vector<Signal> io { loudTransients (48000, 71, 48000.0), loudTransients (48000, 72, 48000.0) };
    io.resize (static_cast<size_t> (c.channels));
    for (int start = 0; start + c.chunk <= 48000; start += c.chunk)
    {
        float* pointers[2] = { io[0].data() + start, c.channels > 1 ? io[1].data() + start : nullptr };
        ScopedAllocationCounter counter;
        engine.process (pointers, c.channels, c.chunk);
        ASSERT_EQ (counter.allocations(), 0u) << "at " << start;
        ASSERT_EQ (counter.frees(), 0u) << "at " << start;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, RealTimeSafety, ::testing::Values (
    AllocationCase { "stereoLoudDither",      2, 512, 2, true, true },
    AllocationCase { "stereoShortChunks",     2, 24, 0, true, false },
    AllocationCase { "monoMixSamplePeak",     1, 512, 1, false, true }),
    [] (const auto& row) { return std::string (row.param.name); });
#endif
} // namespace
