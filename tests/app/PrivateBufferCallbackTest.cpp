#include <gtest/gtest.h>

#include "app/FakeAudioDevice.h"
#include "app/PrivateBufferCallback.h"
#include "support/StubProcessor.h"
#if RIR_COUNT_ALLOCATIONS
 #include "support/AllocationCounter.h"
#endif

#include <juce_audio_utils/juce_audio_utils.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float rawLevel = 10.0f;        // the input: a +20 dBFS square
constexpr float limitGain = 0.05f;       // what the stand-in processor applies
constexpr float previousOutput = 0.25f;  // what the device buffers hold from the cycle before

/** The device's side of one cycle: its input and output buffers, one vector per channel. */
struct DeviceBuffers
{
    DeviceBuffers (int numInputs, int numOutputs, int numSamples)
        : in ((size_t) numInputs, std::vector<float> ((size_t) numSamples)),
          out ((size_t) numOutputs, std::vector<float> ((size_t) numSamples, previousOutput))
    {
        for (size_t c = 0; c < in.size(); ++c)
            for (size_t i = 0; i < in[c].size(); ++i)
                in[c][i] = ((i / 7 + c) % 2 == 0) ? rawLevel : -rawLevel;

        for (auto& channel : in) inPointers.push_back (channel.data());
        for (auto& channel : out) outPointers.push_back (channel.data());
    }

    bool holdsRawInput() const
    {
        for (const auto& channel : out)
            for (float sample : channel)
                if (std::abs (sample) == rawLevel)
                    return true;
        return false;
    }

    bool contains (const float* p) const
    {
        for (const auto& channel : out)
            if (p >= channel.data() && p < channel.data() + channel.size())
                return true;
        return false;
    }

    std::vector<std::vector<float>> in, out;
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;
};

/** A stereo processor standing in for the limiter: while it runs, it looks at the device's
    output buffers (which the sound server may read at any moment of an overrunning cycle) and
    notes whether they hold the raw input; then it scales its buffer by limitGain. */
class ProbeProcessor : public StubProcessor
{
public:
    explicit ProbeProcessor (const DeviceBuffers& deviceBuffers) : StubProcessor ("probe"), device (deviceBuffers) {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        ++blocks;
        sawRawInputOnDevice = sawRawInputOnDevice || device.holdsRawInput();
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            ranOnDeviceMemory = ranOnDeviceMemory || device.contains (buffer.getReadPointer (c));
        buffer.applyGain (limitGain);
    }

    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        return layout.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
            && layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }


    const DeviceBuffers& device;
    int blocks = 0;
    bool sawRawInputOnDevice = false;
    bool ranOnDeviceMemory = false;
};

struct CycleCase
{
    const char* name;
    int announcedBlock;  // the device's buffer size when it started
    int deviceBlock;     // the samples of the cycle it then delivers
    int numInputs;
    int numOutputs;
    int expectedBlocks;  // processBlock calls for the cycle
};

std::ostream& operator<< (std::ostream& os, const CycleCase& c) { return os << c.name; }

// The standalone's chain: device -> PrivateBufferCallback -> AudioProcessorPlayer -> processor.
class PrivateBuffers : public ::testing::TestWithParam<CycleCase> {};

TEST_P (PrivateBuffers, DeviceOutputsNeverHoldTheRawInputAndEndWithTheFinishedSamples)
{
    const auto& c = GetParam();
    FakeAudioDevice device (c.numInputs, c.numOutputs, c.announcedBlock);
    DeviceBuffers buffers (c.numInputs, c.numOutputs, c.deviceBlock);

    ProbeProcessor probe (buffers);
    juce::AudioProcessorPlayer player;
    PrivateBufferCallback callback (player);
    callback.audioDeviceAboutToStart (&device);
    player.setProcessor (&probe);

    callback.audioDeviceIOCallbackWithContext (buffers.inPointers.data(), c.numInputs,
                                               buffers.outPointers.data(), c.numOutputs,
                                               c.deviceBlock, {});

    EXPECT_EQ (probe.blocks, c.expectedBlocks);
    EXPECT_FALSE (probe.sawRawInputOnDevice);
    EXPECT_FALSE (probe.ranOnDeviceMemory);

    // The player feeds a missing input channel from the first one, and silence without any.
    for (int ch = 0; ch < c.numOutputs; ++ch)
        for (int i = 0; i < c.deviceBlock; ++i)
        {
            const float in = c.numInputs > 0 ? buffers.in[(size_t) (ch % c.numInputs)][(size_t) i] : 0.0f;
            ASSERT_EQ (buffers.out[(size_t) ch][(size_t) i], in * limitGain) << "channel " << ch << " sample " << i;
        }

    player.setProcessor (nullptr);
    callback.audioDeviceStopped();
}

INSTANTIATE_TEST_SUITE_P (Table, PrivateBuffers, ::testing::Values (
    CycleCase { "announcedBlock",              256, 256, 2, 2, 1 },
    CycleCase { "shorterBlock",                256, 100, 2, 2, 1 },
    CycleCase { "longerBlockInPieces",          64, 200, 2, 2, 4 },
    CycleCase { "monoInputToStereo",           128, 128, 1, 2, 1 },
    CycleCase { "noInputs",                    128, 128, 0, 2, 1 }),
    [] (const auto& row) { return std::string (row.param.name); });

// The same probe on the player alone, as JUCE's stock standalone runs it: the device's buffers
// hold the raw input while the processor works. Shows that the probe sees the fault.
TEST (PrivateBuffersProbe, SeesTheRawInputWhenThePlayerRunsOnTheDeviceBuffers)
{
    FakeAudioDevice device (2, 2, 256);
    DeviceBuffers buffers (2, 2, 256);

    ProbeProcessor probe (buffers);
    juce::AudioProcessorPlayer player;
    player.audioDeviceAboutToStart (&device);
    player.setProcessor (&probe);

    player.audioDeviceIOCallbackWithContext (buffers.inPointers.data(), 2, buffers.outPointers.data(), 2, 256, {});

    EXPECT_EQ (probe.blocks, 1);
    EXPECT_TRUE (probe.sawRawInputOnDevice);
    EXPECT_TRUE (probe.ranOnDeviceMemory);

    player.setProcessor (nullptr);
    player.audioDeviceStopped();
}

/** An inner callback that writes the input, scaled, to its outputs and counts its calls. */
struct ScalingCallback : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        ++calls;
        lastInputs = numIn;
        lastOutputs = numOut;
        largestBlock = std::max (largestBlock, numSamples);
        for (int c = 0; c < numOut; ++c)
            for (int i = 0; i < numSamples; ++i)
                out[c][i] = in[c % numIn][i] * limitGain;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override { ++starts; }
    void audioDeviceStopped() override { ++stops; }

    int calls = 0, starts = 0, stops = 0, lastInputs = 0, lastOutputs = 0, largestBlock = 0;
};

TEST (PrivateBuffersCycle, LongerBlockRunsInPiecesOfTheAnnouncedSize)
{
    FakeAudioDevice device (2, 2, 64);
    DeviceBuffers buffers (2, 2, 1000);
    ScalingCallback inner;
    PrivateBufferCallback callback (inner);
    callback.audioDeviceAboutToStart (&device);

    callback.audioDeviceIOCallbackWithContext (buffers.inPointers.data(), 2, buffers.outPointers.data(), 2, 1000, {});

    EXPECT_EQ (inner.calls, 16);  // 15 x 64 + 40
    EXPECT_EQ (inner.largestBlock, 64);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < 1000; ++i)
            ASSERT_EQ (buffers.out[c][i], buffers.in[c][i] * limitGain) << "channel " << c << " sample " << i;
}

#if RIR_COUNT_ALLOCATIONS
TEST (PrivateBuffersCycle, AllocatesNothingEvenForALongerBlock)
{
    FakeAudioDevice device (2, 2, 64);
    DeviceBuffers buffers (2, 2, 1000);
    ScalingCallback inner;
    PrivateBufferCallback callback (inner);
    callback.audioDeviceAboutToStart (&device);

    ScopedAllocationCounter counter;
    callback.audioDeviceIOCallbackWithContext (buffers.inPointers.data(), 2, buffers.outPointers.data(), 2, 1000, {});

    EXPECT_EQ (counter.allocations(), 0u);
    EXPECT_EQ (inner.calls, 16);
}
#endif

TEST (PrivateBuffersCycle, InnerSeesTheAnnouncedChannelsAndExtraDeviceOutputsAreSilent)
{
    // Started with one input and two outputs; a cycle then arrives with no input and three
    // outputs. The inner callback keeps seeing one (silent) input and two outputs.
    FakeAudioDevice device (1, 2, 32);
    DeviceBuffers buffers (0, 3, 32);
    ScalingCallback inner;
    PrivateBufferCallback callback (inner);
    callback.audioDeviceAboutToStart (&device);

    callback.audioDeviceIOCallbackWithContext (nullptr, 0, buffers.outPointers.data(), 3, 32, {});

    EXPECT_EQ (inner.lastInputs, 1);
    EXPECT_EQ (inner.lastOutputs, 2);
    for (const auto& channel : buffers.out)
        for (float sample : channel)
            ASSERT_EQ (sample, 0.0f);
}

TEST (PrivateBuffersCycle, BeforeTheDeviceStartsOutputsAreSilentAndTheInnerIsNotCalled)
{
    DeviceBuffers buffers (2, 2, 32);
    ScalingCallback inner;
    PrivateBufferCallback callback (inner);

    callback.audioDeviceIOCallbackWithContext (buffers.inPointers.data(), 2, buffers.outPointers.data(), 2, 32, {});

    EXPECT_EQ (inner.calls, 0);
    EXPECT_FALSE (buffers.holdsRawInput());
    EXPECT_EQ (buffers.out[0][0], 0.0f);
}

TEST (PrivateBuffersCycle, StartAndStopReachTheInner)
{
    FakeAudioDevice device (2, 2, 32);
    ScalingCallback inner;
    PrivateBufferCallback callback (inner);

    callback.audioDeviceAboutToStart (&device);
    callback.audioDeviceStopped();

    EXPECT_EQ (inner.starts, 1);
    EXPECT_EQ (inner.stops, 1);
}
} // namespace
