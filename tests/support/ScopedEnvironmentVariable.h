#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/** Sets an environment variable for the lifetime of the object, then restores it (or removes it
    when it was not set). */
struct ScopedEnvironmentVariable
{
    ScopedEnvironmentVariable (const char* nameToSet, const juce::String& value) : name (nameToSet)
    {
        if (const char* old = std::getenv (name)) { hadValue = true; previous = old; }
        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironmentVariable()
    {
        if (hadValue) ::setenv (name, previous.toRawUTF8(), 1); else ::unsetenv (name);
    }

    ScopedEnvironmentVariable (const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator= (const ScopedEnvironmentVariable&) = delete;

    const char* name;
    juce::String previous;
    bool hadValue = false;
};
