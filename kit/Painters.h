#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zel
{
/** Draws text on one line with `spacing` extra pixels between neighbouring glyphs, vertically
    centred in box, horizontally by the flags (4 centred, else 2 right, else left), in the
    context's current colour or fill; nothing is clipped. Returns the drawn width
    (text width + max(0, n - 1) x spacing for n code points). */
float drawTrackedText (juce::Graphics& g, const juce::String& text, const juce::Rectangle<float>& box,
                       const juce::Font& font, float spacing, int justificationFlags);

/** Paints a card: drop shadow, vertical cardTop -> cardBottom body, outline, top highlight. */
void drawCard (juce::Graphics& g, const juce::Rectangle<float>& box, float cornerRadius);

/** Width of the union of the glyph boxes of text laid out on one line, white space included. */
float measureTextWidth (const juce::Font& font, const juce::String& text);

/** Glyph outlines of text laid out on one line, the pen starting at (x, baselineY). */
juce::Path createTextPath (const juce::Font& font, const juce::String& text, float x, float baselineY);

/** The rounded box the header controls share: the component's bounds inset by half a pixel,
    filled with controlBackground and outlined 1 px in outlineColour, corner 9. Returns the box
    (0.5, 0.5, max(0, width - 1), max(0, height - 1)) that the control then draws into. */
juce::Rectangle<float> drawControlBox (juce::Graphics& g, int width, int height, juce::Colour outlineColour);
} // namespace zel
