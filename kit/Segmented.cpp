/*
 * A choice parameter shown as a bar of equal segments. The ParameterAttachment callback is the
 * only writer of selectedIndex, and it repaints. mouseUp turns the click position into a segment
 * index and sends it through the attachment, so the highlight changes only when the parameter
 * reports back. paint lays out the segments and lights the one at selectedIndex.
 */
#include "kit/Segmented.h"

#include "kit/Painters.h"
#include "kit/SharedGfx.h"
#include "kit/Theme.h"

namespace zel::zel_default
{
Segmented::Segmented (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                      juce::StringArray choiceLabels)
    : choices (std::move (choiceLabels)),
      attachment (*state.getParameter (parameterId),
                  [this] (float value)
                  {
                      // The attachment passes the plain value, so a choice index of 2 arrives as
                      // 2.0 and rounds to 2.
                      selectedIndex = juce::roundToInt (value);
                      repaint();
                  },
                  nullptr)
{
    // Without this, selectedIndex would stay 0 until the parameter next changed.
    attachment.sendInitialUpdate();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Segmented::~Segmented() = default;

void Segmented::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const int n = choices.size();

    // A release dragged outside the bar, or a bar with no choices, changes nothing.
    if (n == 0 || ! getLocalBounds().contains (p))
        return;

    // Width 300 with 3 choices: x = 150 gives 1.5, so index 1. jmin keeps the index below n if
    // float rounding reaches n.
    const int index = juce::jmin (n - 1, (int) ((float) p.x / (float) getWidth() * (float) n));
    attachment.setValueAsCompleteGesture ((float) index);
}

void Segmented::paint (juce::Graphics& g)
{
    const auto& palette = getPalette();
    const auto& accents = getAccentColours();
    const float w1 = (float) juce::jmax (0, getWidth() - 1);
    const float h1 = (float) juce::jmax (0, getHeight() - 1);
    const juce::Rectangle<float> body (0.5f, 0.5f, w1, h1);

    g.setColour (palette.controlBackground);
    g.fillRoundedRectangle (body, 10.0f);
    g.setColour (palette.outline);
    g.drawRoundedRectangle (body, 10.0f, 1.0f);

    const int n = choices.size();

    if (n == 0)
        return;

    // A 3 px margin inside the body and 3 px gaps between the segments.
    const float segmentHeight = juce::jmax (0.0f, h1 - 6.0f);
    // Width 301 gives w1 = 300, minus the 6 px margins = 294, minus two 3 px gaps = 288, so 96 px
    // per segment.
    const float segmentWidth = (juce::jmax (0.0f, w1 - 6.0f) - (float) (n - 1) * 3.0f) / (float) n;
    const auto font = getKitFont (11.0f, 2);

    for (int i = 0; i < n; ++i)
    {
        // With 96 px segments, segment 1 starts at 3.5 + 99 = 102.5.
        const float x = 3.5f + (float) i * (segmentWidth + 3.0f);

        if (i == selectedIndex)
        {
            g.setColour (accents.accent1.withAlpha (0.3f));
            // The glow extends 2 px beyond the selected segment on every side.
            g.fillRoundedRectangle (x - 2.0f, 1.5f, juce::jmax (0.0f, segmentWidth + 4.0f),
                                    juce::jmax (0.0f, segmentHeight + 4.0f), 9.0f);
            g.setGradientFill (juce::ColourGradient (accents.accent1, x, 3.5f,
                                                     accents.accent2, x + segmentWidth, 3.5f + segmentHeight, false));
            g.fillRoundedRectangle (x, 3.5f, segmentWidth, segmentHeight, 8.0f);
            g.setColour (juce::Colours::white);
        }
        else
        {
            g.setColour (palette.textSecondary);
        }

        // drawTrackedText uses the colour set by the branch above.
        drawTrackedText (g, choices[i], { x, 3.5f, segmentWidth, segmentHeight }, font, 2.0f,
                         juce::Justification::centred);
    }
}
} // namespace zel::zel_default
