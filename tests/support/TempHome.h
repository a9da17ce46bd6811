#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** Points HOME (and XDG_CONFIG_HOME) at a new empty temporary folder for the lifetime of the
    object, so the documents folder, the kit settings folder and the presets folder all live
    there; restores the previous values and deletes the folder on destruction. */
class ScopedTempHome
{
public:
    ScopedTempHome();
    ~ScopedTempHome();

    ScopedTempHome (const ScopedTempHome&) = delete;
    ScopedTempHome& operator= (const ScopedTempHome&) = delete;

    const juce::File& home() const noexcept { return folder; }

    /** The documents folder as the code under test will find it (HOME/Documents). */
    juce::File documents() const { return folder.getChildFile ("Documents"); }

    /** The kit's settings folder under this home (Documents/KELDA-AUDIO/ZEL), where the theme
        and window-size files go. Spelt out, not asked of the kit, so tests check the place. */
    juce::File kitSettingsFolder() const { return documents().getChildFile ("KELDA-AUDIO").getChildFile ("ZEL"); }

    /** The whole content of `file` read as UTF-8 text; empty when it cannot be read. */
    static std::string textOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data.toString().toStdString();
    }

private:
    juce::File folder;
    juce::String previousHome, previousConfig;
    bool hadHome = false, hadConfig = false;
};
