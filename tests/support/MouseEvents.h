#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Synthetic mouse events, built the way the framework builds them and handed straight to a
    component's handlers, so a test drives a widget without a window or a real mouse. */
namespace mouse
{
/** An event at `position` in `target`'s coordinates, delivered to `target`, for a press that
    began at `downPosition`; `clicks` counts the clicks in a row (2 for a double click) and
    `wasDragged` says the mouse has moved since the press. */
inline juce::MouseEvent makeEvent (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods,
                                   juce::Point<float> downPosition, int clicks, bool wasDragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, downPosition, now,
                             clicks, wasDragged);
}

/** An event at `position` of a press made there and not dragged. */
inline juce::MouseEvent eventAt (juce::Component& target, juce::Point<float> position,
                                 juce::ModifierKeys mods = {}, int clicks = 1)
{
    return makeEvent (target, position, mods, position, clicks, false);
}

/** A press at `at` followed by a release at `releaseAt` with the given button. */
inline void click (juce::Component& target, juce::Point<float> at, juce::Point<float> releaseAt,
                   juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
{
    target.mouseDown (eventAt (target, at, button));
    target.mouseUp (makeEvent (target, releaseAt, button, at, 1, at != releaseAt));
}

/** A press and a release at `at`. */
inline void click (juce::Component& target, juce::Point<float> at,
                   juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
{
    click (target, at, at, button);
}
} // namespace mouse
