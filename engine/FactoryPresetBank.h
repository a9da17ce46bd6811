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

    /** Every entry but a folder in the presets folder whose name ends in ".zelp" in any letter
        case, matched on the name's bytes (a name that is not UTF-8 is listed too, and its File
        holds the bytes as they are); sorted by full path ignoring case (ties in case-sensitive
        order, then by bytes, so the order is stable). */
    static juce::Array<juce::File> findUserPresets();

    /** The preset name of a file: its name without the part from the last '.' (a leading '.' is
        kept), as valid UTF-8; bytes that are not UTF-8 are taken as Latin-1 characters. */
    static juce::String presetNameOf (const juce::File& file);

    /** Applies the "P" children of a preset file (root "ZELPRESET" in any case) without a reset
        and makes presetNameOf (file) current. Returns false at once, having changed nothing, for
        anything but a regular file (a FIFO, a device, a folder: never waits on one), a file that
        cannot be read or parsed, has another root, is larger than maxPresetFileBytes or could
        not be parsed safely (see isSafeToParseAsXml). */
    bool loadPresetFile (const juce::File& file);

    /** The position of currentPresetName (compared with case) in the factory presets followed by
        the files, or -1. Factory presets are searched first. */
    int findCurrentIndex (const juce::Array<juce::File>& files) const;

    /** Moves delta places through the factory presets followed by the user files, wrapping; a
        name found nowhere goes to factory preset 0. A file that does not load is stepped past,
        one place at a time in the direction of delta, for at most one full round. */
    void stepPreset (int delta);

    /** Saves the parameters as the user preset file named requestedName, trimmed, made a legal
        file name and cut to maxPresetNameBytes, through a temporary file moved over the target
        (see platform::replaceFileContent), then makes that name current. Returns false, having
        changed nothing (an earlier file of that name stays whole), for a name that is empty once
        cleaned or a write that failed. */
    bool saveUserPreset (const juce::String& requestedName);

    /** Preset files are a few hundred bytes; anything beyond this is not read. */
    static constexpr juce::int64 maxPresetFileBytes = 1024 * 1024;

    /** The longest preset name in UTF-8 bytes, so that the name with ".zelp" fits a file name. */
    static constexpr std::size_t maxPresetNameBytes = 250;
};
