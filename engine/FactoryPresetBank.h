#pragma once

#include "engine/FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** Sets one parameter from a plain (unnormalised) value in one change gesture: the value is
    limited to the parameter's range and snapped to its step, then set with host notification.
    A NaN (a text "nan" in a file) counts as 0, like any other text that is not a number.
    Message thread. */
void setParameterFromPlainValue (juce::RangedAudioParameter& parameter, float plainValue);

/** The processor's presets: the factory table, the user preset files in the presets folder and
    the name of the current preset. Message thread only; takes no lock (the audio thread sees
    the new values through the parameters' atomic raw values). Calls no callback itself. */
class FactoryPresetBank
{
public:
    FactoryPresetBank (juce::AudioProcessorValueTreeState* state, std::vector<FactoryPreset> presets);

    juce::AudioProcessorValueTreeState* parameterState = nullptr;  // not owned
    std::vector<FactoryPreset> factoryPresets;
    juce::String currentPresetName { "Default" };  // a plain label; nothing validates it

    /** Resets every parameter to its default, then sets the preset's pairs in their order (one
        gesture each) and makes its name current. An index outside the table changes nothing. */
    void applyFactoryPreset (int index);

    /** Documents/KELDA-AUDIO/RIR-EVARE/Presets, created when missing (failures ignored). */
    static juce::File getPresetsFolder();

    /** Every file of the presets folder whose name ends in ".zelp" in any letter case, sorted by
        full path ignoring case (ties in case-sensitive order, so the order is stable). */
    static juce::Array<juce::File> findUserPresets();

    /** Applies the "P" children of a preset file (root "ZELPRESET" in any case) without a reset
        and makes the file's name current. Returns false, having changed nothing, for a file that
        cannot be read or parsed, has another root, is larger than maxPresetFileBytes or could
        not be parsed safely (see isSafeToParseAsXml). */
    bool loadPresetFile (const juce::File& file);

    /** The position of currentPresetName (compared with case) in the factory presets followed by
        the files, or -1. Factory presets are searched first. */
    int findCurrentIndex (const juce::Array<juce::File>& files) const;

    /** Moves delta places through the factory presets followed by the user files, wrapping; a
        name found nowhere goes to factory preset 0. */
    void stepPreset (int delta);

    /** Saves the parameters as the user preset file named requestedName, trimmed and made a
        legal file name, through a temporary file moved over the target, then makes that name
        current. Returns false, having changed nothing, for a name that is empty once cleaned or
        a write that failed. */
    bool saveUserPreset (const juce::String& requestedName);

    /** Preset files are a few hundred bytes; anything beyond this is not read. */
    static constexpr juce::int64 maxPresetFileBytes = 1024 * 1024;
};
