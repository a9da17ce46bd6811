#pragma once

#include "FuzzCheck.h"

#include "engine/LimitProcessor.h"

#include <cmath>

namespace rirfuzz
{
/** The processor's saved state, the byte-exact record that "nothing changed" is judged by: it
    holds all seven parameter values and the current preset name. */
inline juce::MemoryBlock savedState (LimitProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** Every parameter holds a finite value inside its range. */
inline void checkParametersLegal (LimitProcessor& processor)
{
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        RIR_FUZZ_CHECK (ranged != nullptr);
        const float normalised = ranged->getValue();
        RIR_FUZZ_CHECK (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f);

        const auto& range = ranged->getNormalisableRange();
        const float plain = processor.apvts.getRawParameterValue (ranged->getParameterID())->load();
        RIR_FUZZ_CHECK (std::isfinite (plain) && plain >= range.start && plain <= range.end);
    }
}

/** One loud block through the processor: whatever state was restored, the output is finite. */
inline void checkProcessesFinite (LimitProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 4.0f * std::sin (0.05f * (float) (i + 7 * ch)));
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            RIR_FUZZ_CHECK (std::isfinite (buffer.getSample (ch, i)));
}
} // namespace rirfuzz
