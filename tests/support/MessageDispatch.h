#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// One step of JUCE's own message loop (defined by juce_events on Linux). A test binary is not a
// JUCEApplication and JUCE's modal loops are disabled, so tests that wait for asynchronous menu
// and dialog callbacks dispatch the pending messages themselves.
namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

/** Dispatches messages until the condition holds or ten seconds have passed. Message thread. */
inline bool dispatchUntil (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
    }

    return true;
}
