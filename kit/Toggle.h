#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zel::zel_default
{
/** An on/off switch for one switch parameter, bound by id: a 34 x 18 track with a round thumb,
    then a letter-spaced caption. A release inside sets the other value as one complete change
    gesture; the switch shows only what the parameter reports back. The id must name a parameter
    of the state. Message thread. */
class Toggle : public juce::Component
{
public:
    Toggle (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::String caption);
    ~Toggle() override;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    juce::String label;
    juce::ParameterAttachment attachment;
    bool isOn = false;  // the parameter's plain value is above 0.5

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toggle)
};
} // namespace zel::zel_default
