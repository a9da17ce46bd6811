/*
 * Checks that the limiter's meters go back to their rest values as soon as the audio device stops,
 * for each of three ways of stopping it. The fixture builds the chain on a device manager whose
 * only device is a fake one. playLoudAudio then drives that fake device by hand, one cycle at a
 * time. The test first asserts that the meters show the loud signal, so the rest values it reads
 * afterwards can only come from the stop.
 */
#include <gtest/gtest.h>

#include "app/FakeAudioDevice.h"
#include "app/PrivateBufferCallback.h"
#include "engine/LimitProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <vector>

namespace
{
constexpr int blockSize = 480;

enum class StopBy { closingTheDevice, serverShutDown, removingTheCallback };

struct StopCase
{
    const char* name;
    StopBy stop;
};

std::ostream& operator<< (std::ostream& os, const StopCase& c) { return os << c.name; }

// The standalone's chain as the application builds it, on a device manager whose only device is
// a fake one: manager -> PrivateBufferCallback -> AudioProcessorPlayer -> LimitProcessor. Loud
// audio runs until the meters show it; then the device stops one way or another.
class MetersWhenTheDeviceStops : public ::testing::TestWithParam<StopCase>
{
protected:
    MetersWhenTheDeviceStops()
    {
        // Registering the fake type before initialise leaves it as the only type the manager can
        // choose.
        manager.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (2, 2, blockSize));
        const auto error = manager.initialise (2, 2, nullptr, false);
        EXPECT_TRUE (error.isEmpty()) << error;
        // This is null when the opened device is not the fake one, and the test body asserts that
        // before it cycles the device.
        device = dynamic_cast<FakeAudioDevice*> (manager.getCurrentAudioDevice());

        processor.setCurrentProgram (5);  // Trap Master Loud: deep gain reduction
        player.setProcessor (&processor);
        manager.addAudioCallback (&callback);
    }

    ~MetersWhenTheDeviceStops() override
    {
        manager.removeAudioCallback (&callback);
        player.setProcessor (nullptr);
        manager.closeAudioDevice();
    }

    void playLoudAudio (int cycles)
    {
        std::vector<float> left (blockSize), right (blockSize), outLeft (blockSize), outRight (blockSize);
        // This builds a square wave of plus and minus 10 that switches every 24 samples: i from 0
        // to 23 gives 10, and i from 24 to 47 gives -10. Each 480-sample block therefore holds ten
        // full periods.
        for (int i = 0; i < blockSize; ++i)
            left[(size_t) i] = right[(size_t) i] = (i / 24) % 2 == 0 ? 10.0f : -10.0f;

        const float* in[] = { left.data(), right.data() };
        float* out[] = { outLeft.data(), outRight.data() };
        for (int n = 0; n < cycles; ++n)
            device->cycle (in, out, blockSize);
    }

    LimitProcessor processor;
    juce::AudioProcessorPlayer player;
    // It is declared after player, which it holds by reference, so player is built before it and
    // destroyed after it.
    PrivateBufferCallback callback { player };
    juce::AudioDeviceManager manager;
    FakeAudioDevice* device = nullptr;
};

TEST_P (MetersWhenTheDeviceStops, ReadSilence)
{
    ASSERT_NE (device, nullptr);
    playLoudAudio (20);

    auto& meters = processor.engine.meters;
    // Each threshold proves that the loud blocks reached the meters, so the readings checked after
    // the stop cannot come from meters that never moved.
    ASSERT_GT (meters.inputPeak.load(), 5.0f);
    ASSERT_GT (meters.outputPeak.load(), 0.5f);
    ASSERT_GT (meters.maxGainReductionDb.load(), 10.0f);
    ASSERT_GT (meters.loudnessLufs.load(), -20.0f);

    switch (GetParam().stop)
    {
        case StopBy::closingTheDevice:    manager.closeAudioDevice(); break;
        case StopBy::serverShutDown:      device->serverShutDown(); break;
        case StopBy::removingTheCallback: manager.removeAudioCallback (&callback); break;
    }

    EXPECT_EQ (meters.inputPeak.load(), 0.0f);
    EXPECT_EQ (meters.outputPeak.load(), 0.0f);
    EXPECT_EQ (meters.maxGainReductionDb.load(), 0.0f);
    EXPECT_EQ (meters.loudnessLufs.load(), -70.0f);
}

INSTANTIATE_TEST_SUITE_P (Table, MetersWhenTheDeviceStops, ::testing::Values (
    StopCase { "closingTheDevice",    StopBy::closingTheDevice },
    StopCase { "serverShutDown",      StopBy::serverShutDown },
    StopCase { "removingTheCallback", StopBy::removingTheCallback }),
    [] (const auto& row) { return std::string (row.param.name); });
} // namespace
