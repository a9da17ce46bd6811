#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// One JUCE initialisation per test binary: the message manager exists for every test, so
// components, timers, attachments and async callbacks can be exercised on this (message) thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
