#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

/** Runs another device callback (the standalone's processor player) on private buffers and
    copies only its finished samples into the device's output buffers.

    JUCE's AudioProcessorPlayer copies the input into the output buffers it is given and then
    lets the processor work on them in place. Given the device's own buffers, those hold the raw
    input for the whole time the processor runs: a cycle that overruns lets the sound server read
    them unlimited. Through this callback the device's outputs only ever hold what they held
    before the cycle, and then the finished samples.

    The inner callback always sees the channel counts the device announced when it started
    (missing input channels read silence, extra device outputs are cleared) and blocks of at most
    the announced size: a longer device block is processed in pieces.

    Threads: audioDeviceAboutToStart and audioDeviceStopped come from whoever starts or stops the
    device (never during a callback); only audioDeviceAboutToStart allocates. The audio callback
    neither allocates nor locks (the inner callback's own locks aside). */
class PrivateBufferCallback final : public juce::AudioIODeviceCallback
{
public:
    /** inner must outlive this object. */
    explicit PrivateBufferCallback (juce::AudioIODeviceCallback& inner) noexcept;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const juce::String& errorMessage) override;

private:
    juce::AudioIODeviceCallback& inner;

    juce::AudioBuffer<float> privateOutputs;   // the inner callback's outputs, one block
    juce::AudioBuffer<float> silence;          // one zeroed channel for missing inputs
    std::vector<const float*> blockInputs;     // the inner callback's inputs, one block
    int blockCapacity = 0;                     // samples; 0 until the device has started

    JUCE_DECLARE_NON_COPYABLE (PrivateBufferCallback)
};
