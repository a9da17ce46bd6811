#pragma once

#include <functional>
#include <memory>
#include <juce_audio_processors/juce_audio_processors.h>

namespace zel::zel_default
{
/** The kit's rotary control for one float parameter, bound by id: a 96 x 122 component with an
    82 x 82 rotary slider at the top (face drawn by the kit look-and-feel), a letter-spaced caption
    and the value text below it. Drag up or right over 240 px for the full range; double-click or
    Alt-click returns to the parameter's default. An unknown id leaves the slider unbound.
    Message thread. */
class Knob : public juce::Component
{
public:
    /** valueToText formats the slider value; when empty the parameter's own value text is shown. */
    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
          juce::String caption, std::function<juce::String (float)> valueToText);
    ~Knob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Slider slider;
    juce::RangedAudioParameter* parameter = nullptr;
    // Declared after the slider so it is destroyed first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    juce::String label;
    std::function<juce::String (float)> valueToText;
    int knobSize = 82;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace zel::zel_default
