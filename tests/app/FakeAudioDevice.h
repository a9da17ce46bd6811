#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <utility>

/** An audio device that runs only when the test says so: cycles() run the started callback on
    buffers the test owns, and serverShutDown() does what JUCE's JACK device does when its server
    goes away (the device closes itself, which stops its callback from the server's thread).
    Starting and stopping follow the JACK device: start() announces the new callback, swaps it in
    and then tells the old one that it stopped. */
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    FakeAudioDevice (int numInputs, int numOutputs, int blockSize, double sampleRate = 48000.0)
        : juce::AudioIODevice ("Fake", "Fake"),
          inputs (numInputs), outputs (numOutputs), block (blockSize), rate (sampleRate)
    {
        activeInputs.setRange (0, numInputs, true);
        activeOutputs.setRange (0, numOutputs, true);
    }

    ~FakeAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return namesOf ("out", outputs); }
    juce::StringArray getInputChannelNames() override { return namesOf ("in", inputs); }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { block }; }
    int getDefaultBufferSize() override { return block; }

    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double, int) override
    {
        activeInputs = ins;
        activeInputs.setRange (inputs, juce::jmax (0, ins.getHighestBit() + 1 - inputs), false);
        activeOutputs = outs;
        activeOutputs.setRange (outputs, juce::jmax (0, outs.getHighestBit() + 1 - outputs), false);
        isOpenNow = true;
        return {};
    }

    void close() override
    {
        stop();
        isOpenNow = false;
    }

    bool isOpen() override { return isOpenNow; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! isOpenNow || newCallback == callback)
            return;

        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);

        auto* oldCallback = std::exchange (callback, newCallback);

        if (oldCallback != nullptr)
            oldCallback->audioDeviceStopped();
    }

    void stop() override { start (nullptr); }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** One device cycle of numSamples through the running callback, if any. */
    void cycle (const float* const* in, float* const* out, int numSamples)
    {
        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext (in, activeInputs.countNumberOfSetBits(),
                                                        out, activeOutputs.countNumberOfSetBits(),
                                                        numSamples, {});
    }

    /** What the JACK device does in its shutdown callback: the client is gone, so it closes. */
    void serverShutDown() { close(); }

private:
    static juce::StringArray namesOf (const char* prefix, int count)
    {
        juce::StringArray names;
        for (int i = 1; i <= count; ++i)
            names.add (juce::String (prefix) + " " + juce::String (i));
        return names;
    }

    const int inputs, outputs, block;
    const double rate;
    juce::BigInteger activeInputs, activeOutputs;
    bool isOpenNow = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

/** A device type with the one FakeAudioDevice, for an AudioDeviceManager that should find no
    real hardware: added before the manager's initialise(), it keeps the manager from creating
    the system's device types at all. */
class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    FakeAudioDeviceType (int numInputs, int numOutputs, int blockSize)
        : juce::AudioIODeviceType ("Fake"), inputs (numInputs), outputs (numOutputs), block (blockSize) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "Fake" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }

    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override
    {
        return new FakeAudioDevice (inputs, outputs, block);
    }

private:
    const int inputs, outputs, block;
};
