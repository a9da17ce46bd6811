#pragma once

#include "kit/LookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zel
{
/** Repaints the component, then each child back to front, depth first. Message thread. */
void repaintRecursively (juce::Component& component);

namespace zel_default
{
/** The kit's editor base: one content component laid out on a 1100 x 700 design surface and
    scaled uniformly by window width / 1100. Loads the theme file and installs the kit
    look-and-feel on construction; remembers the window width in window_<product name>.txt in
    the kit settings folder, written 30 ticks after the last resize or at once on destruction.
    The editor is opaque: it fills its whole area, with the background around an opaque content
    and under any other. A subclass creates and owns its content and hands it over with
    setContent; a subclass that deletes its content stops the timer, saves a pending width and
    removes the content first. Message thread only. */
class ScaledEditor : public juce::AudioProcessorEditor,
                     public juce::Timer
{
public:
    static constexpr int designWidth = 1100;
    static constexpr int designHeight = 700;
    static constexpr int minimumWidth = 660;
    static constexpr int minimumHeight = 420;
    static constexpr int maximumWidth = 1760;
    static constexpr int maximumHeight = 1120;
    static constexpr int timerIntervalMs = 33;
    static constexpr int widthSaveDelayTicks = 30;

    /** The most bytes the window-size file is read with: it holds one number. A larger file, or
        anything but a regular file, is not read and the window opens at the design width. */
    static constexpr std::size_t maxWindowSizeFileBytes = 1024;

    explicit ScaledEditor (juce::AudioProcessor& processorToUse);
    ~ScaledEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Runs tick first, then counts a pending width write down and writes it when due. */
    void timerCallback() override;

    /** window_<processor name>.txt in the kit settings folder (the folder is created). */
    juce::File getWindowSizeFile() const;

protected:
    /** Called at the start of every timer tick; the timer runs only after setContent. */
    virtual void tick() {}

    /** Called once by the subclass constructor with its content (not owned): shows it, makes the
        window resizable within the kit's limits at the 1100:700 ratio, restores the remembered
        width and starts the timer. The restore itself arms no write. */
    void setContent (juce::Component* content);

    /** Replaces the window-size file whole with the current width (a failed write keeps the
        previous file and is not retried) and clears the pending flag. */
    void saveWindowWidth();

    zel::zel_default::LookAndFeel kitLookAndFeel;
    juce::Component* contentComponent = nullptr;
    bool widthSavePending = false;

private:
    bool initialised = false;
    int widthSaveCountdown = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaledEditor)
};
} // namespace zel_default
} // namespace zel
