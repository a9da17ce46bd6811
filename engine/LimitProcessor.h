#pragma once

#include "engine/FactoryPresetBank.h"
#include "engine/dsp/LimitEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The limiter's audio processor: the seven parameters, the preset bank and the limiter engine
    as plain members. Mono/mono or stereo/stereo; reports the engine's latency (look-ahead + 7
    samples); no MIDI, no tail; the ten factory presets are its programs.

    processBlock runs on the audio thread: it reads the parameters' atomic raw values once per
    block and neither allocates nor locks. Everything else runs on the message thread. */
class LimitProcessor : public juce::AudioProcessor
{
public:
    LimitProcessor();
    ~LimitProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;

    /** Publishes silent meters (peaks and gain reduction 0, loudness -70 LUFS, as before the
        first block): called when playback stops, after the last processBlock. */
    void releaseResources() override;

    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    /** A new LimitEditor on this processor, owned by the caller. Defined where the processor and
        the editor meet (app/PluginEditorEntry.cpp), so this library links no GUI of its own;
        programs without the editor link tests/support/NoEditor.cpp instead. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    /** A binary-wrapped single-line XML: root "RIREVARE" with "preset" then "version" = "1.0.0",
        one "PARAM" (id, value) per parameter. */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Restores the parameters and the preset name (the name first) from a block written by
        getStateInformation, or changes nothing at all when the block is not such a state. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState apvts;
    FactoryPresetBank presetBank;
    LimitEngine engine;

private:
    LimitSettings readSettings() const noexcept;

    std::atomic<float>* rawThreshold = nullptr;
    std::atomic<float>* rawCeiling = nullptr;
    std::atomic<float>* rawRelease = nullptr;
    std::atomic<float>* rawAutoRelease = nullptr;
    std::atomic<float>* rawMode = nullptr;
    std::atomic<float>* rawTruePeak = nullptr;
    std::atomic<float>* rawDither = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimitProcessor)
};

/** The plug-in entry: a new LimitProcessor, owned by the caller. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
