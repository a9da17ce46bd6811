/*
 * Creates the parameter state the kit tests drive, and reads or writes its parameters in plain
 * units. setPlain and getPlain look the id up in apvts and convert through that parameter's own
 * range, so tests work in milliseconds, 0/1 or choice indices rather than normalised values.
 */
#include "TestProcessor.h"

namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "release", 1 }, "Release",
                                                             juce::NormalisableRange<float> (1.0f, 1000.0f, 0.01f), 100.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "truepeak", 1 }, "True Peak", false));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode",
                                                              juce::StringArray { "RECORD SAFE", "MIX", "LOUD" }, 1));
    return layout;
}
} // namespace

TestProcessor::TestProcessor()
    : apvts (*this, nullptr, "KITTEST", makeLayout())
{
}

TestProcessor::~TestProcessor() = default;

void TestProcessor::setPlain (const juce::String& id, float plainValue)
{
    // The id must be one of "release", "truepeak" or "mode" from makeLayout, since the result is
    // used without a check.
    auto* parameter = apvts.getParameter (id);
    // For "release", plain 100 becomes (100 − 1) / 999 ≈ 0.099. setValueNotifyingHost also informs
    // parameter listeners such as GestureCounter.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

float TestProcessor::getPlain (const juce::String& id) const
{
    auto* parameter = apvts.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}
