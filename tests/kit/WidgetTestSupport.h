#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Helpers of the kit widget tests: a recorder of repaint requests, a counter of change gestures
    and a snapshot painter. Mouse events come from support/MouseEvents.h. */
namespace widgettest
{
/** Counts the repaint requests that reach a component, through the framework's cached-image
    hook (a visible component tells its cached image what became dirty). Installed on a component
    it replaces that component's painting, so take it off before taking a snapshot. */
struct RepaintCount
{
    int whole = 0;   // repaint() of the whole component
    int partial = 0; // a part of it, for example a child that repainted itself

    int total() const { return whole + partial; }
};

class RepaintRecorder : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder (RepaintCount& countToUse) : count (countToUse) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count.whole; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count.partial; return true; }
    void releaseResources() override {}

private:
    RepaintCount& count;
};

/** Makes the component visible and records its repaint requests from now on (installing the
    recorder itself asks for one repaint, which is not counted). */
inline void recordRepaints (juce::Component& c, RepaintCount& count)
{
    c.setVisible (true);
    c.setCachedComponentImage (new RepaintRecorder (count));
    count = {};
}

/** Counts begin and end of change gestures and value changes of one parameter. */
class GestureCounter : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    int begins = 0, ends = 0, changes = 0;

private:
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
};

/** The component and its children painted into a transparent ARGB image of its size. */
inline juce::Image snapshot (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}
} // namespace widgettest
