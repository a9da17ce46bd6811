#pragma once

#include "engine/ParameterIds.h"
#include "engine/dsp/LimitMode.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The seven parameters, in the order of ParameterIds::all. The mode's choices are the LimitMode
    values in order, labelled "RECORD SAFE", "MIX", "LOUD". Called once per processor. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** The raw (plain) value of the parameter `id` of `state`, resolved once by a caller that keeps
    the reference. Throws std::invalid_argument when the state has no such parameter, so a wrong
    id fails where it is looked up, never later on the audio thread or in a paint. */
std::atomic<float>& rawParameterValue (juce::AudioProcessorValueTreeState& state, const char* id);

/** The labels of the mode parameter's choices, in LimitMode order, as the host shows them.
    Throws std::invalid_argument when `state` has no choice parameter ParameterIds::mode. */
juce::StringArray modeLabels (const juce::AudioProcessorValueTreeState& state);

/** U+2212 MINUS SIGN, the sign of every negative number the user sees. Any thread. */
const juce::String& minusSign();

/** "−6.0 dB", "0.0 dB", "+2.5 dB": U+2212 minus, one decimal, |v| < 0.05 shown as 0. Any thread. */
juce::String formatDecibels (float value);

/** "9.9 ms" below 10, else the whole number (ties to even) and " ms". Any thread. */
juce::String formatMilliseconds (float value);
