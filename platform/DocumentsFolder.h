#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** The user's documents folder, the base of the presets folder and of the kit settings folder.

    On Linux this is the XDG documents folder (normally ~/Documents), found through JUCE, so a
    test that points HOME at a temporary folder moves it there. Returns an empty juce::File when
    no home folder is known; callers append their folder names to it all the same.
    Any thread; no state. */
juce::File getDocumentsFolder();
} // namespace platform
