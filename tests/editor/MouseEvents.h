#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A synthetic mouse event at (x, y) in the component's coordinates, as the framework would
    deliver it to that component. */
inline juce::MouseEvent mouseEventAt (juce::Component& c, float x, float y,
                                      juce::ModifierKeys mods = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, { x, y }, now, clicks, false);
}
