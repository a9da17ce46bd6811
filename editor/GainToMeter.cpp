#include "editor/GainToMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

float gainToMeter (float gain, float floorDb)
{
    // Silence and anything below the floor read as the floor; a zero gain never reaches the logarithm.
    const float db = juce::Decibels::gainToDecibels (gain, floorDb);
    const float t = (db - floorDb) / -floorDb;
    return t < 0.0f ? 0.0f : std::min (1.0f, t);
}
