/*
 * Flips and stores the theme on each release, then paints from the flag, palette and accents read
 * fresh each time: the selected half gets the accent gradient, the left half holds a crescent and
 * the right a sun, each white when its half is selected and grey otherwise.
 */
#include "kit/ThemeToggle.h"

#include "kit/Painters.h"
#include "kit/Theme.h"

namespace zel::zel_default
{
ThemeToggle::ThemeToggle()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ThemeToggle::~ThemeToggle() = default;

void ThemeToggle::mouseUp (const juce::MouseEvent&)
{
    // A load then a store, not one read-modify-write: every writer of the flag is on this thread.
    isLightTheme.store (! isLightTheme.load());
    saveThemeFile();

    if (onChange)
        onChange();
}

void ThemeToggle::paint (juce::Graphics& g)
{
    const bool isLight = isLightTheme.load();
    const auto& palette = getPalette();
    const auto& accents = getAccentColours();

    const auto box = drawControlBox (g, getWidth(), getHeight(), palette.outline);
    const float w = box.getWidth();
    const float h = box.getHeight();

    // The halves sit 3 px inside the box, and jmax keeps every size at zero for a tiny box. For a
    // 60 x 24 box: inner 54 x 18, half 27, the moon half from x 4.5 and the sun half from x 31.5,
    // each 25 px wide.
    const float innerWidth = juce::jmax (0.0f, w - 6.0f);
    const float innerHeight = juce::jmax (0.0f, h - 6.0f);
    const float half = innerWidth / 2.0f;
    const juce::Rectangle<float> moonHalf (4.5f, 3.5f, juce::jmax (0.0f, half - 2.0f), innerHeight);
    const juce::Rectangle<float> sunHalf (3.5f + half + 1.0f, 3.5f, juce::jmax (0.0f, innerWidth - half - 2.0f), innerHeight);

    const auto& selected = isLight ? sunHalf : moonHalf;
    g.setGradientFill (juce::ColourGradient (accents.accent1, selected.getTopLeft(),
                                             accents.accent2, selected.getBottomRight(), false));
    g.fillRoundedRectangle (selected, 7.0f);

    const float cy = 3.5f + innerHeight / 2.0f;

    // The moon: a 12 px disc with an 11 px disc cut out towards the upper right, clipped to the
    // first disc so only the crescent remains.
    {
        const float cx = moonHalf.getCentreX();
        juce::Path disc;
        disc.addEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f);

        juce::Path crescent (disc);
        crescent.addEllipse (cx - 2.2f, cy - 8.6f, 11.0f, 11.0f);
        // Even-odd filling turns the overlap of the two discs into a hole, which leaves only the
        // crescent.
        crescent.setUsingNonZeroWinding (false);

        g.saveState();
        g.reduceClipRegion (disc);
        g.setColour (isLight ? juce::Colour (0xFF8A93A6) : juce::Colours::white);
        g.fillPath (crescent);
        g.restoreState();
    }

    {
        const float cx = sunHalf.getCentreX();
        g.setColour (isLight ? juce::Colours::white : juce::Colour (0xFF6B7487));
        g.fillEllipse (cx - 3.3f, cy - 3.3f, 6.6f, 6.6f);

        for (int k = 0; k < 8; ++k)
        {
            // Eight rays 45 degrees apart, the first pointing straight up (k 0 gives sin 0, cos
            // 1), each running from 5.2 to 7.2 px out from the centre.
            const float theta = (float) k * juce::MathConstants<float>::twoPi / 8.0f;
            const float s = std::sin (theta), c = std::cos (theta);
            g.drawLine (cx + 5.2f * s, cy - 5.2f * c, cx + 7.2f * s, cy - 7.2f * c, 1.5f);
        }
    }
}
} // namespace zel::zel_default
