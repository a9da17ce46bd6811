/*
 * Builds a rotary slider bound to one parameter through a SliderAttachment and paints the caption
 * and value text beneath it. The slider draws only the dial; this component draws the text, so the
 * slider's value-change callback repaints the whole component. The parameter pointer is null for
 * an unknown id. It serves the double-click default and the fallback value text.
 */
#include "kit/Knob.h"

#include "kit/Painters.h"
#include "kit/SharedGfx.h"
#include "kit/Theme.h"

namespace zel::zel_default
{
Knob::Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
            juce::String caption, std::function<juce::String (float)> valueToTextFunction)
    : label (std::move (caption)),
      valueToText (std::move (valueToTextFunction))
{
    parameter = state.getParameter (parameterId);

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // 225 to 495 degrees clockwise from twelve o'clock, stopping at the ends instead of wrapping.
    slider.setRotaryParameters (3.926991f, 8.63938f, true);
    slider.setMouseDragSensitivity (240);
    slider.setVelocityBasedMode (false);
    slider.onValueChange = [this] { repaint(); };
    addAndMakeVisible (slider);

    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, slider);

    // The default value is stored normalised, so it is converted back to the slider's real range
    // for the double-click value.
    if (parameter != nullptr)
        slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));

    setSize (96, 122);
}

Knob::~Knob() = default;

void Knob::resized()
{
    // Centres the dial at the top: in the 96 px width it starts at x 7.
    slider.setBounds ((getWidth() - knobSize) / 2, 0, knobSize, knobSize);
}

void Knob::paint (juce::Graphics& g)
{
    const auto& palette = getPalette();
    // The caption occupies y 84..100 and the value text y 101..117 of the 122 px height.
    const int y = knobSize + 2;
    const int width = getWidth();

    g.setColour (palette.textPrimary);
    drawTrackedText (g, label, juce::Rectangle<int> (0, y, width, 16).toFloat(), getKitFont (11.0f, 2), 2.0f,
                     juce::Justification::centred);

    const auto value = (float) slider.getValue();
    const auto text = valueToText ? valueToText (value)
                                  : (parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String());

    g.setColour (palette.textSecondary);
    g.setFont (getKitFont (12.5f, 0));
    g.drawText (text, juce::Rectangle<int> (0, y + 17, width, 16), juce::Justification::centred, false);
}
} // namespace zel::zel_default
