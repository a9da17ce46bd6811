// LimitEngine::process and its callers: how many samples and channels a call touches, what an
// empty call does, and that the audio thread never allocates.

#include <gtest/gtest.h>

#include "LimitEngineTestSignals.h"

#if RIR_COUNT_ALLOCATIONS
 #include "support/AllocationCounter.h"
#endif

#include <string>

using namespace limittest;

namespace
{
// A call longer than the prepared maximum block of 64 only processes its first 64 samples. The
// 100-sample call must match a 64-sample call on identical input, and must leave samples 64 to 99
// as they came in.
TEST (CallContract, ProcessesAtMostMaxBlockSizeSamples)
{
    const Signal input = loudTransients (100, 61, 48000.0);
    LimitEngine whole, longer;
    prepareEngine (whole, 48000.0, 1, 64, makeSettings (1));
    prepareEngine (longer, 48000.0, 1, 64, makeSettings (1));
    Signal a (input.begin(), input.begin() + 64), b = input;
    // The pointer array always has two slots; for one channel the second slot is null.
    float* pa[2] = { a.data(), nullptr };
    float* pb[2] = { b.data(), nullptr };
    whole.process (pa, 1, 64);
    longer.process (pb, 1, 100);
    EXPECT_TRUE (sameBits (a, Signal (b.begin(), b.begin() + 64)));
    EXPECT_TRUE (sameBits (Signal (b.begin() + 64, b.end()), Signal (input.begin() + 64, input.end())));
    // The sample counter advances by the 64 processed samples, not by the 100 requested.
    EXPECT_EQ (longer.sampleCounter, 64);
}

// An engine prepared for one channel, but given two, processes channel 0 exactly as a mono engine
// would and leaves channel 1 bit-identical to its input.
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
        // This checks that the peak is non-zero first, so that the zero expected after the empty
        // call shows a real reset.
        ASSERT_GT (withEmptyCalls.meters.inputPeak.load(), 0.0f);
        const float reduction = withEmptyCalls.meters.maxGainReductionDb.load();
        const float loudness = withEmptyCalls.meters.loudnessLufs.load();
        // A zero-sample call on the same pointers zeroes both peaks but keeps the gain reduction
        // and loudness readings.
        withEmptyCalls.process (pb, 1, 0);
        EXPECT_EQ (withEmptyCalls.meters.inputPeak.load(), 0.0f);
        EXPECT_EQ (withEmptyCalls.meters.outputPeak.load(), 0.0f);
        EXPECT_EQ (withEmptyCalls.meters.maxGainReductionDb.load(), reduction);
        EXPECT_EQ (withEmptyCalls.meters.loudnessLufs.load(), loudness);
    }
    // The interleaved empty calls changed no output sample, so they advanced no processing state.
    EXPECT_TRUE (sameBits (a, b));
}

//==============================================================================
#if RIR_COUNT_ALLOCATIONS
struct AllocationCase
{
    const char* name;
    int channels, chunk, mode;
    bool truePeak, dither;
};

// Each row gives the channel count, the call length, the mode and the true-peak and dither flags.
class RealTimeSafety : public ::testing::TestWithParam<AllocationCase> {};

TEST_P (RealTimeSafety, ProcessAllocatesAndFreesNothing)
{
    const auto& c = GetParam();
    LimitEngine engine;
    prepareEngine (engine, 48000.0, c.channels, 512, makeSettings (c.mode, -1.0f, -12.0f, c.truePeak, c.dither));
    // Two signals are always built, then cut down to the channel count before any counting starts.
    std::vector<Signal> io { loudTransients (48000, 71, 48000.0), loudTransients (48000, 72, 48000.0) };
    io.resize (static_cast<size_t> (c.channels));
    // Only whole chunks are processed. With 512, 93 calls cover 47616 samples; with 24, all 48000
    // samples take 2000 calls.
    for (int start = 0; start + c.chunk <= 48000; start += c.chunk)
    {
        float* pointers[2] = { io[0].data() + start, c.channels > 1 ? io[1].data() + start : nullptr };
        // The counter covers only the process call, so building the pointers stays outside it.
        ScopedAllocationCounter counter;
        engine.process (pointers, c.channels, c.chunk);
        ASSERT_EQ (counter.allocations(), 0u) << "at " << start;
        ASSERT_EQ (counter.frees(), 0u) << "at " << start;
    }
}

// Each instance is named after its row's name field.
INSTANTIATE_TEST_SUITE_P (Table, RealTimeSafety, ::testing::Values (
    AllocationCase { "stereoLoudDither",      2, 512, 2, true, true },
    AllocationCase { "stereoShortChunks",     2, 24, 0, true, false },
    AllocationCase { "monoMixSamplePeak",     1, 512, 1, false, true }),
    [] (const auto& row) { return std::string (row.param.name); });
#endif
} // namespace
