/*
 * Draws a small clickable box holding a gear or a chevron and reports clicks. Hover changes only
 * the box outline, so mouseEnter and mouseExit just repaint and paint asks isMouseOver. mouseUp
 * fires onClick only when the release lands inside the bounds, so dragging off the button cancels
 * the click. The icon colour follows the shared isLightTheme flag.
 */
#include "kit/IconButton.h"

#include "kit/Painters.h"
#include "kit/Theme.h"

namespace zel::zel_default
{
namespace
{
// Eight teeth of radius 8 and eight valleys of radius 6.2, each spanning 0.34 rad, with a
// 5.6 px hole in the middle (even-odd fill). Angles run clockwise from straight up.
juce::Path makeGear (float cx, float cy)
{
    juce::Path gear;
    bool first = true;

    // The sixteen steps alternate between tooth (even i) and valley (odd i), and each adds two
    // points 0.34 rad apart. The outline thus has 32 vertices, and step 0 is a tooth centred
    // straight up.
    for (int i = 0; i < 16; ++i)
    {
        const float a = (float) i * juce::MathConstants<float>::twoPi / 16.0f;
        const float r = (i % 2 == 0) ? 8.0f : 6.2f;

        for (const float theta : { a - 0.17f, a + 0.17f })
        {
            const juce::Point<float> p (cx + r * std::sin (theta), cy - r * std::cos (theta));

            if (first)
                gear.startNewSubPath (p);
            else
                gear.lineTo (p);

            first = false;
        }
    }

    gear.closeSubPath();
    gear.addEllipse (cx - 2.8f, cy - 2.8f, 5.6f, 5.6f);
    gear.setUsingNonZeroWinding (false);
    return gear;
}
} // namespace

IconButton::IconButton (int iconToDraw)
    : icon (iconToDraw)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

IconButton::~IconButton() = default;

void IconButton::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void IconButton::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void IconButton::mouseUp (const juce::MouseEvent& e)
{
    if (getLocalBounds().contains (e.getPosition()) && onClick)
        onClick();
}

void IconButton::paint (juce::Graphics& g)
{
    const auto& palette = getPalette();
    const auto box = drawControlBox (g, getWidth(), getHeight(),
                                     isMouseOver (false) ? getAccentColours().accent1.withAlpha (0.7f) : palette.outline);
    const float w = box.getWidth();
    const float h = box.getHeight();

    g.setColour (isLightTheme.load() ? juce::Colour (0xFF3B4458) : juce::Colour (0xFFC9D1DF));
    const float cx = 0.5f + w / 2.0f;
    const float cy = 0.5f + h / 2.0f;

    if (icon == gearIcon)
    {
        g.fillPath (makeGear (cx, cy));
        return;
    }

    // d flips the chevron. For previousIcon the points are (cx + 2.5, cy - 5), (cx - 2.5, cy) and
    // (cx + 2.5, cy + 5), a tip pointing left.
    const float d = (icon == previousIcon) ? -2.5f : 2.5f;
    juce::Path chevron;
    chevron.startNewSubPath (cx - d, cy - 5.0f);
    chevron.lineTo (cx + d, cy);
    chevron.lineTo (cx - d, cy + 5.0f);
    g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace zel::zel_default
