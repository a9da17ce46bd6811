#pragma once

#include <juce_core/juce_core.h>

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

private:
    juce::File folder;
    juce::String previousHome, previousConfig;
    bool hadHome = false, hadConfig = false;
};
