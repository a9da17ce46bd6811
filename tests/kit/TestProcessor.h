#pragma once

#include "support/StubProcessor.h"

/** A stand-in processor for the kit tests, so they need nothing of the limiter engine: it is named
    "RIR-EVARE" (so the window-size file is window_RIR-EVARE.txt) and holds a parameter state with
    "release" (1 to 1000 ms in 0.01 steps, default 100), "truepeak" (switch, off) and "mode"
    (three choices, default 1). It processes nothing and has no editor of its own. */
class TestProcessor : public StubProcessor
{
public:
    TestProcessor();
    ~TestProcessor() override;

    /** Sets a parameter from a plain value with host notification, as a preset or the host would. */
    void setPlain (const juce::String& id, float plainValue);

    /** The plain value of a parameter. */
    float getPlain (const juce::String& id) const;

    juce::AudioProcessorValueTreeState apvts;
};
