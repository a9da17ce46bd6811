// LimitEngine::process over different chunkings and runs: the output and the meters do not
// depend on the chunk lengths, and every run after prepare is the same.

#include <gtest/gtest.h>

#include "LimitEngineTestSignals.h"

#include <string>

using namespace limittest;

namespace
{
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
} // namespace
