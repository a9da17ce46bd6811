/*
 * Binds a switch to one parameter through a ParameterAttachment whose callback is the only writer
 * of isOn, so a click only sends a value and the drawing follows what the parameter reports back.
 */
#include "kit/Toggle.h"

#include "kit/Painters.h"
#include "kit/SharedGfx.h"
#include "kit/Theme.h"

namespace zel::zel_default
{
Toggle::Toggle (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::String caption)
    : label (std::move (caption)),
      attachment (*state.getParameter (parameterId),
                  [this] (float value)
                  {
                      isOn = value > 0.5f;
                      repaint();
                  },
                  nullptr)
{
    // Runs the callback once with the current value, so isOn is right before the first paint.
    attachment.sendInitialUpdate();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Toggle::~Toggle() = default;

void Toggle::mouseUp (const juce::MouseEvent& e)
{
    // A release dragged outside the switch changes nothing.
    if (getLocalBounds().contains (e.getPosition()))
        attachment.setValueAsCompleteGesture (isOn ? 0.0f : 1.0f);
}

void Toggle::paint (juce::Graphics& g)
{
    const auto& palette = getPalette();
    const auto& accents = getAccentColours();
    // Centres the 18 px track vertically: a 30 px tall switch gives y0 = 6.
    const float y0 = ((float) getHeight() - 18.0f) * 0.5f;
    const juce::Rectangle<float> track (0.0f, y0, 34.0f, 18.0f);
    float thumbX;

    if (isOn)
    {
        g.setGradientFill (juce::ColourGradient (accents.accent1, 0.0f, 0.0f, accents.accent2, 34.0f, 0.0f, false));
        g.fillRoundedRectangle (track, 9.0f);
        g.setColour (juce::Colours::white);
        // 3 px from the right end (19 + 12 = 31 of 34), mirroring x 3 when off.
        thumbX = 19.0f;
    }
    else
    {
        g.setColour (palette.switchTrackOff);
        g.fillRoundedRectangle (track, 9.0f);
        g.setColour (palette.outline);
        g.drawRoundedRectangle (0.5f, y0 + 0.5f, 33.0f, 17.0f, 9.0f, 1.0f);
        g.setColour (palette.switchThumbOff);
        thumbX = 3.0f;
    }

    g.fillEllipse (thumbX, y0 + 3.0f, 12.0f, 12.0f);

    g.setColour (palette.textPrimary);
    // The caption starts 43 px in, 9 px past the track, and gets zero width when the switch is
    // narrower than that.
    drawTrackedText (g, label, { 43.0f, 0.0f, (float) juce::jmax (0, getWidth() - 43), (float) getHeight() },
                     getKitFont (10.5f, 2), 2.0f, juce::Justification::centredLeft);
}
} // namespace zel::zel_default
