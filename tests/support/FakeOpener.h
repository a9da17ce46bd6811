#pragma once

#include "support/ChildProcesses.h"
#include "support/ScopedEnvironmentVariable.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/** Polls every 5 ms until the condition holds (true) or ten seconds have passed (false). */
inline bool pollUntil (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (5);
    }

    return true;
}

/** A stand-in xdg-open, first on PATH while the object lives, that records how it was called:
    its argument count, its first argument and its process id, one per line, in record (written
    whole through a rename, so a reader never sees half of it). */
class FakeOpener
{
public:
    explicit FakeOpener (const juce::File& workFolder)
        : bin (workFolder.getChildFile ("bin")), record (workFolder.getChildFile ("xdg-open-arguments.txt"))
    {
        bin.createDirectory();
        const auto script = bin.getChildFile ("xdg-open");
        const auto recordPath = record.getFullPathName();
        script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" \"$$\" > '" + recordPath + ".part'\n"
                                "mv '" + recordPath + ".part' '" + recordPath + "'\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        path = std::make_unique<ScopedEnvironmentVariable> ("PATH", bin.getFullPathName() + ":" + juce::String (std::getenv ("PATH")));
    }

    const juce::File bin, record;

    /** The recorded lines: argument count, first argument, process id (empty until it ran). */
    juce::StringArray recordedLines() const { return juce::StringArray::fromLines (record.loadFileAsString().trimEnd()); }

    /** Waits (at most ten seconds) until the recorded opener process has ended: its /proc entry
        gone, or left defunct for its parent to reap. */
    bool waitUntilEnded() const
    {
        const auto pid = recordedLines()[2];
        return pid.isNotEmpty() && pollUntil ([&]
        {
            const auto state = processStatus (pid).state;
            return state.empty() || state == "Z";
        });
    }

private:
    std::unique_ptr<ScopedEnvironmentVariable> path;
};
