#include "support/TempHome.h"

#include <cstdlib>
#include <unistd.h>

ScopedTempHome::ScopedTempHome()
{
    // The process id in the name: ctest runs test processes in parallel, and a name that is
    // merely free at the moment of asking would be picked by two of them at once.
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    do
        folder = temp.getChildFile ("rir-home-" + juce::String ((int) ::getpid()) + "-"
                                    + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    while (folder.exists());
    folder.createDirectory();

    if (const char* h = std::getenv ("HOME")) { hadHome = true; previousHome = h; }
    if (const char* c = std::getenv ("XDG_CONFIG_HOME")) { hadConfig = true; previousConfig = c; }

    ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
}

ScopedTempHome::~ScopedTempHome()
{
    if (hadHome) ::setenv ("HOME", previousHome.toRawUTF8(), 1); else ::unsetenv ("HOME");
    if (hadConfig) ::setenv ("XDG_CONFIG_HOME", previousConfig.toRawUTF8(), 1); else ::unsetenv ("XDG_CONFIG_HOME");

    // A test may have made files read-only to provoke write failures; make them removable again.
    for (const auto& f : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        f.getFile().setReadOnly (false, false);
    folder.setReadOnly (false, false);
    folder.deleteRecursively();
}
