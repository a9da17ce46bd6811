#pragma once

#include <gtest/gtest.h>

#include "engine/LimitProcessor.h"
#include "support/TempHome.h"

/** The parameters of a preset file, in the processor's order. */
inline const char* const userPresetParameterIds[] = { "threshold", "ceiling", "release", "autorel", "mode", "truepeak", "dither" };

/** A processor with a temporary home: the presets folder and its files live there. Each test file
    derives its own fixture from this one. */
class UserPresetsFixture : public ::testing::Test
{
protected:
    ScopedTempHome home;
    LimitProcessor processor;
    FactoryPresetBank& bank = processor.presetBank;

    juce::File presetsFolder() const { return home.documents().getChildFile ("KELDA-AUDIO/RIR-EVARE/Presets"); }

    juce::File writePreset (const juce::String& fileName, const juce::String& content)
    {
        presetsFolder().createDirectory();
        auto file = presetsFolder().getChildFile (fileName);
        EXPECT_TRUE (file.replaceWithText (content, false, false, nullptr));
        return file;
    }

    float rawValue (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    void moveEveryControl()
    {
        processor.setCurrentProgram (8);  // CD 16-bit
        setParameterFromPlainValue (*processor.apvts.getParameter ("release"), 321.0f);
        setParameterFromPlainValue (*processor.apvts.getParameter ("truepeak"), 0.0f);
        bank.currentPresetName = "Before";
    }

    /** Saves the text typed into the Save-preset dialog through the bank's GUI-free save. */
    bool saveAs (const juce::String& typed) { return bank.saveUserPreset (typed); }

    static juce::StringArray namesOf (const juce::Array<juce::File>& files)
    {
        juce::StringArray names;
        for (const auto& f : files)
            names.add (f.getFileName());
        return names;
    }

    /** Every entry of the presets folder, hidden ones included, sorted by bytes. */
    juce::StringArray folderEntries() const
    {
        juce::StringArray names;
        for (const auto& f : presetsFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }
};
