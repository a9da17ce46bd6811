#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>
#include <unistd.h>

/** The ids of this process's children that have ended but were never reaped (state Z in
    /proc/<pid>/stat), for tests that start programs. */
inline juce::StringArray defunctChildren()
{
    juce::StringArray found;
    const auto self = juce::String ((int) ::getpid());

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto name = entry.getFile().getFileName();
        if (! name.containsOnly ("0123456789"))
            continue;

        // "<pid> (<command>) <state> <ppid> ...": the command may hold blanks, so split after its ')'.
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});

        if (fields.size() >= 2 && fields[0] == "Z" && fields[1] == self)
            found.add (name);
    }

    return found;
}
