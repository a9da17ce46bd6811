#pragma once

#include <juce_core/juce_core.h>

#include <fstream>
#include <sstream>
#include <string>

#include <sys/types.h>
#include <unistd.h>

/** The state letter and parent id of a process from /proc/<pid>/stat ("R", "S", "Z", ...), or an
    empty state when there is no such process. Read with a plain stream: /proc files report size
    0, and a reader that trusts the size reads nothing. */
struct ProcessStatus
{
    std::string state;
    long parent = 0;
};

inline ProcessStatus processStatus (const juce::String& pid)
{
    std::ifstream in ("/proc/" + pid.toStdString() + "/stat");
    std::string line;

    if (! std::getline (in, line))
        return {};

    // "<pid> (<command>) <state> <ppid> ...": the command may hold blanks and parentheses, so
    // read after its last ')'.
    const auto close = line.rfind (')');
    if (close == std::string::npos)
        return {};

    std::istringstream rest (line.substr (close + 1));
    ProcessStatus status;
    rest >> status.state >> status.parent;
    return status;
}

/** The ids of this process's children that have ended but were never reaped (state Z), for tests
    that start programs. */
inline juce::StringArray defunctChildren()
{
    juce::StringArray found;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto name = entry.getFile().getFileName();
        if (! name.containsOnly ("0123456789"))
            continue;

        const auto status = processStatus (name);
        if (status.state == "Z" && status.parent == (long) ::getpid())
            found.add (name);
    }

    return found;
}
