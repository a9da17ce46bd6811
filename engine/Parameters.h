#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The seven parameters, in layout order: threshold, ceiling, release, autorel, mode, truepeak,
    dither (ids version 1). Called once per processor. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** "−6.0 dB", "0.0 dB", "+2.5 dB": U+2212 minus, one decimal, |v| < 0.05 shown as 0. Any thread. */
juce::String formatDecibels (float value);

/** "9.9 ms" below 10, else the whole number (ties to even) and " ms". Any thread. */
juce::String formatMilliseconds (float value);
