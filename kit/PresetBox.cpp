#include "kit/PresetBox.h"

#include "kit/SharedGfx.h"
#include "kit/Painters.h"
#include "kit/Theme.h"

namespace zel::zel_default
{
namespace
{
// The menu mark "▾" (U+25BE) as a filled path: the embedded Poppins faces have no glyph for it
// and this framework version has no font fallback, so it is drawn the way a 12 px sans-serif
// face draws the character: a small down-pointing triangle whose right corner ends at the
// inner box's right edge, centred on the box's middle line.
juce::Path makeMenuMark (const juce::Rectangle<float>& innerBox)
{
    constexpr float width = 6.2f, height = 4.8f, rightBearing = 0.8f;
    const float right = innerBox.getRight() - rightBearing;
    const float top = innerBox.getCentreY() - height * 0.5f + 0.4f;

    juce::Path mark;
    mark.addTriangle (right - width, top, right, top, right - width * 0.5f, top + height);
    return mark;
}
} // namespace

PresetBox::PresetBox()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

PresetBox::~PresetBox() = default;

void PresetBox::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void PresetBox::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void PresetBox::mouseUp (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void PresetBox::setName (const juce::String& newName)
{
    if (newName == presetName)
        return;

    presetName = newName;
    repaint();
}

void PresetBox::paint (juce::Graphics& g)
{
    const auto& palette = getPalette();
    const auto box = drawControlBox (g, getWidth(), getHeight(),
                                     isMouseOver (false) ? getAccentColours().accent1.withAlpha (0.7f) : palette.outline);
    const float w = box.getWidth();
    const float h = box.getHeight();

    g.setFont (getKitFont (12.0f, 0));
    const juce::Rectangle<float> inner (12.5f, 0.5f, juce::jmax (0.0f, w - 24.0f), h);

    g.setColour (palette.textSecondary);
    g.drawText (caption, inner, juce::Justification::centredLeft, true);

    const float nameX = 12.5f + captionWidth;
    const float nameWidth = juce::jmax (0.0f, juce::jmax (0.0f, inner.getRight() - nameX) - 16.0f);
    g.setColour (palette.textPrimary);
    g.drawText (presetName, juce::Rectangle<float> (nameX, 0.5f, nameWidth, h), juce::Justification::centredLeft, true);

    g.setColour (palette.textSecondary);
    g.fillPath (makeMenuMark (inner));
}
} // namespace zel::zel_default
