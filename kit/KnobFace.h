#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zel
{
/** Paints the kit's 270-degree rotary knob face into box; position 0..1; hover while the mouse
    is over or dragging; enabled false draws the faded face. Reads theme, palette and accents. */
void drawKnobFace (juce::Graphics& g, const juce::Rectangle<float>& box, float position,
                   bool hover, bool enabled);
} // namespace zel
