/*
 * Drives LimitProcessor's audio path: latency after prepareToPlay, splitting of large blocks into
 * engine chunks, and mono layouts. It also compares the output with a LimitEngine driven directly
 * with the same settings, and checks that releaseResources resets the meters. The input is fixed
 * loud transient material from the limittest helpers. renderBlocks feeds it block by block and
 * stitches the output together, and sameBits requires bit-identical results.
 */
#include <gtest/gtest.h>

#include "dsp/LimitEngineTestSignals.h"
#include "engine/LimitProcessor.h"
#include "engine/ParameterIds.h"

#include <algorithm>
#include <ostream>

namespace
{
using namespace limittest;

juce::AudioBuffer<float> bufferOf (const std::vector<Signal>& channels, int start, int length)
{
    // Copies length samples from each channel, starting at start. Each channel must hold at least
    // start + length samples.
    juce::AudioBuffer<float> buffer ((int) channels.size(), length);
    for (int c = 0; c < (int) channels.size(); ++c)
        buffer.copyFrom (c, 0, channels[(size_t) c].data() + start, length);
    return buffer;
}

/** Runs the material through processBlock in blocks of blockLength and returns the output. */
std::vector<Signal> renderBlocks (LimitProcessor& p, const std::vector<Signal>& input, int blockLength)
{
    // The output is sized from channel 0, so all input channels must have the same length.
    std::vector<Signal> output (input.size(), Signal (input[0].size()));
    juce::MidiBuffer midi;

    for (int start = 0; start < (int) input[0].size(); start += blockLength)
    {
        // The last block may be shorter. For example, 1000 samples in blocks of 480 run as 480,
        // 480 and 40.
        const auto length = std::min (blockLength, (int) input[0].size() - start);
        auto buffer = bufferOf (input, start, length);
        p.processBlock (buffer, midi);

        for (int c = 0; c < (int) input.size(); ++c)
            std::copy_n (buffer.getReadPointer (c), length, output[(size_t) c].data() + start);
    }

    return output;
}

std::vector<Signal> loudStereo (int length)
{
    return { loudTransients (length, 11, 48000.0), loudTransients (length, 12, 48000.0) };
}

struct LatencyCase
{
    const char* name;
    double sampleRate;
    int blockSize;
    int latency;
    int chunk;
};
void PrintTo (const LatencyCase& row, std::ostream* os) { *os << row.name; }

class ProcessorLatency : public ::testing::TestWithParam<LatencyCase> {};

TEST_P (ProcessorLatency, IsTheLookAheadPlusSevenAfterPrepare)
{
    const auto& c = GetParam();
    LimitProcessor p;
    // Before prepareToPlay the latency already matches the 48000 Hz row.
    EXPECT_EQ (p.getLatencySamples(), 79);

    p.prepareToPlay (c.sampleRate, c.blockSize);
    // The latency depends on the rate: 73 at 44100, 79 at 48000, 151 at 96000. A rate of 0 gives
    // the 48000 value. A block size of 0 gives a chunk of 16.
    EXPECT_EQ (p.getLatencySamples(), c.latency);
    EXPECT_EQ (p.engine.maxBlockSize, c.chunk);
    // Two channels come from the default stereo layout.
    EXPECT_EQ (p.engine.numChannels, 2);
}

INSTANTIATE_TEST_SUITE_P (Table, ProcessorLatency, ::testing::Values (
    LatencyCase { "at44100",          44100.0, 512, 73,  512 },
    LatencyCase { "at96000",          96000.0, 256, 151, 256 },
    LatencyCase { "at48000",          48000.0, 128, 79,  128 },
    LatencyCase { "blockSizeZero",    48000.0, 0,   79,  16 },
    LatencyCase { "rateZeroIs48000",  0.0,     512, 79,  512 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// A block larger than the engine's chunk runs as several chunks with one snapshot; the output is
// the same as that of one chunk per block.
TEST (ProcessorBlock, ChunkedBlocksGiveTheSameOutputAsWholeBlocks)
{
    const auto input = loudStereo (4 * 512);

    LimitProcessor chunked, whole;
    for (auto* p : { &chunked, &whole })
        p->setCurrentProgram (6);  // Loud Club: LOUD, true peak, limiting hard

    // A block size of 0 forces 16-sample chunks, so each 512-sample block runs as 32 chunks.
    chunked.prepareToPlay (48000.0, 0);
    whole.prepareToPlay (48000.0, 512);
    ASSERT_EQ (chunked.engine.maxBlockSize, 16);

    const auto chunkedOut = renderBlocks (chunked, input, 512);
    const auto wholeOut = renderBlocks (whole, input, 512);

    EXPECT_TRUE (sameBits (chunkedOut[0], wholeOut[0]));
    EXPECT_TRUE (sameBits (chunkedOut[1], wholeOut[1]));
    // The gain reduction is above 3 dB, which shows the limiter really worked. The equal outputs
    // are therefore not just material passed through.
    EXPECT_GT (chunked.engine.meters.maxGainReductionDb.load(), 3.0f);

    // The peak meter describes the last 16-sample chunk of the last block.
    float lastChunkPeak = 0.0f;
    // Takes the peak over the last 16 samples of every channel.
    for (const auto& channel : chunkedOut)
        lastChunkPeak = std::max (lastChunkPeak, peakOf (Signal (channel.end() - 16, channel.end())));
    EXPECT_EQ (chunked.engine.meters.outputPeak.load(), lastChunkPeak);
}

TEST (ProcessorBlock, OutputIsTheEngineOutputWithTheParameterSnapshot)
{
    const auto input = loudStereo (3 * 480);

    LimitProcessor p;
    p.setCurrentProgram (8);  // CD 16-bit: MIX with dither
    p.prepareToPlay (48000.0, 480);
    const auto processed = renderBlocks (p, input, 480);

    LimitEngine reference;
    // The reference engine gets settings matching the preset. The ceiling is read from the
    // processor, so both use the same float.
    prepareEngine (reference, 48000.0, 2, 480, makeSettings (1, p.apvts.getRawParameterValue (ParameterIds::ceiling)->load(), -6.0f, true, true, 80.0f, true));
    const auto expected = render (reference, input, 480);

    EXPECT_TRUE (sameBits (processed[0], expected[0]));
    EXPECT_TRUE (sameBits (processed[1], expected[1]));
    // The peak may exceed the -0.3 dB ceiling gain by at most 1.5 steps of 16-bit resolution,
    // which leaves room for dither.
    EXPECT_LE (peakOf (processed[0]), ceilingGain (-0.3f) + 1.5f / 32768.0f);
}

TEST (ProcessorBlock, MonoLayoutProcessesChannelZeroOnlyAndClearsTheRest)
{
    LimitProcessor p;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // The layout is set before prepareToPlay, so the engine is prepared for one channel.
    ASSERT_TRUE (p.setBusesLayout (mono));
    p.setCurrentProgram (5);  // Trap Master Loud
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.engine.numChannels, 1);

    const auto input = loudStereo (2 * 512);
    const auto processed = renderBlocks (p, input, 512);

    LimitEngine reference;
    prepareEngine (reference, 48000.0, 1, 512, makeSettings (2, -0.5f, -8.0f, true, false, 50.0f, true));
    // The reference engine sees only channel 0, matching the mono processor.
    const auto expected = render (reference, { input[0] }, 512);

    EXPECT_TRUE (sameBits (processed[0], expected[0]));
    // Channel 1 of the buffer carried loud input, so a zero peak shows it was cleared.
    EXPECT_EQ (peakOf (processed[1]), 0.0f);
}

// A host that stops playing (a stopped device, a sound server that went away) calls
// releaseResources and then nothing more: the meters must not keep the last block's levels.
TEST (ProcessorMeters, ReadSilenceAfterReleaseResources)
{
    LimitProcessor p;
    p.setCurrentProgram (5);  // Trap Master Loud: deep gain reduction on loud material
    p.prepareToPlay (48000.0, 480);
    renderBlocks (p, loudStereo (20 * 480), 480);

    auto& meters = p.engine.meters;
    // These checks make sure the meters hold real levels before the release, so the reset that
    // follows is meaningful.
    ASSERT_GT (meters.inputPeak.load(), 0.1f);
    ASSERT_GT (meters.outputPeak.load(), 0.1f);
    ASSERT_GT (meters.maxGainReductionDb.load(), 1.0f);
    ASSERT_GT (meters.loudnessLufs.load(), -30.0f);

    p.releaseResources();

    EXPECT_EQ (meters.inputPeak.load(), 0.0f);
    EXPECT_EQ (meters.outputPeak.load(), 0.0f);
    EXPECT_EQ (meters.maxGainReductionDb.load(), 0.0f);
    // Loudness resets to -70 LUFS, while peaks and gain reduction reset to zero.
    EXPECT_EQ (meters.loudnessLufs.load(), -70.0f);
}
} // namespace
