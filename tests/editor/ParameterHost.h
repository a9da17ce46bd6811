#pragma once

#include "engine/Parameters.h"
#include "engine/ProductInfo.h"
#include "support/StubProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A bare processor that owns a parameter state with the limiter's seven parameters, for widget
    tests that need the parameters but no DSP. */
struct ParameterHost : StubProcessor
{
    ParameterHost() : StubProcessor ("host"), apvts (*this, nullptr, ProductInfo::stateType, createParameterLayout()) {}

    float plain (const char* id) const { return apvts.getRawParameterValue (id)->load(); }

    void setPlain (const char* id, float v)
    {
        auto* p = apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }

    juce::AudioProcessorValueTreeState apvts;
};
