#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/** A named set of plain parameter values (dB, ms, 0 or 1 for a switch, the choice index for the
    mode), applied after a reset of every parameter to its default. */
struct FactoryPreset
{
    juce::String name;
    std::vector<std::pair<juce::String, float>> values;  // parameter id, plain value
};

/** The ten factory presets in table order; a preset's index is its host program number.
    Every preset holds the pairs mode, threshold, ceiling, release, auto release, true peak and
    dither, in that order. */
std::vector<FactoryPreset> createFactoryPresets();
