#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zel::zel_default
{
/** A rounded bar of equal segments, one per choice of a choice parameter bound by id; the shown
    choice is lit with the accent gradient. A release inside selects the segment under it as one
    complete change gesture; the bar shows only what the parameter reports back. The id must
    name a parameter of the state. Message thread. */
class Segmented : public juce::Component
{
public:
    Segmented (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::StringArray choiceLabels);
    ~Segmented() override;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    juce::StringArray choices;
    juce::ParameterAttachment attachment;
    int selectedIndex = 0;  // the parameter's plain value rounded to the nearest integer

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Segmented)
};
} // namespace zel::zel_default
