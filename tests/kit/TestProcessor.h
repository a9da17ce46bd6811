#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A stand-in processor for the kit tests, so they need nothing of the limiter engine: it is named
    "RIR-EVARE" (so the window-size file is window_RIR-EVARE.txt) and holds a parameter state with
    "release" (1 to 1000 ms in 0.01 steps, default 100), "truepeak" (switch, off) and "mode"
    (three choices, default 1). It processes nothing and has no editor of its own. */
class TestProcessor : public juce::AudioProcessor
{
public:
    TestProcessor();
    ~TestProcessor() override;

    const juce::String getName() const override { return "RIR-EVARE"; }

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    /** Sets a parameter from a plain value with host notification, as a preset or the host would. */
    void setPlain (const juce::String& id, float plainValue);

    /** The plain value of a parameter. */
    float getPlain (const juce::String& id) const;

    juce::AudioProcessorValueTreeState apvts;
};
