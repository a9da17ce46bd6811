#pragma once

#include "editor/LayerCache.h"
#include "editor/LimitFader.h"
#include "editor/LimitHistory.h"
#include "engine/dsp/LimitMode.h"
#include "kit/Header.h"
#include "kit/Knob.h"
#include "kit/Segmented.h"
#include "kit/Toggle.h"

#include <atomic>
#include <functional>

class LimitProcessor;

/** The limiter editor's 1100 x 700 design surface: header, the threshold and ceiling faders with
    their meters, the gain-reduction history, release knob, mode selector and switches, and the
    painted readouts, help text and footer. The editor's 33 ms tick turns the engine's meter
    atomics into the display state below (tick). Message thread only.

    Children and meter state are public so the owning editor and tests can reach them, the way the
    kit's Header exposes its controls. */
class LimitContent : public juce::Component
{
public:
    /** Builds and binds every control to `processor`'s parameters and resolves the ones tick and
        paint read (throws std::invalid_argument if one is missing); the theme switch keeps a copy
        of `onThemeChanged`. The processor must outlive the content. */
    LimitContent (LimitProcessor& processor, std::function<void()> onThemeChanged);
    ~LimitContent() override;

    /** A release inside the OUT PEAK card (924, 452, 132, 70) resets the held output peak. */
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** One meter update: reads the engine's meters and the threshold, ceiling and mode values,
        updates the ballistics, faders and history, dims the controls RECORD SAFE overrides and
        repaints the readout texts whose text (or colour) differs from what was last shown.
        Called only by LimitEditor::tick. */
    void tick();

    /** Forgets the cached background layers (this content's and the history's); the next paint
        renders them again. */
    void releaseCachedLayers();

    /** Readout texts, shared by paint and its tests. */
    static juce::String gainReductionText (float gainReductionDb);
    static juce::String loudnessText (float lufs);
    static juce::String outPeakText (float peakGain);
    static juce::String modeHelpText (LimitMode mode, float ceilingDb);

    /** The OUT PEAK card; a release inside it resets maxOutPeak. */
    static juce::Rectangle<int> outPeakCardArea() { return { 924, 452, 132, 70 }; }

    LimitProcessor& processor;
    zel::zel_default::Header header;
    LimitFader thresholdFader;
    LimitFader ceilingFader;
    LimitHistory history;
    zel::zel_default::Knob releaseKnob;
    zel::zel_default::Segmented modeSelector;
    zel::zel_default::Toggle truePeakToggle;
    zel::zel_default::Toggle autoReleaseToggle;
    zel::zel_default::Toggle ditherToggle;

    // Meter state; linear gains unless the name says dB.
    float inLevel = 0.0f;           // decaying input peak
    float outLevel = 0.0f;          // decaying output peak
    float inPeakHold = 0.0f;
    float outPeakHold = 0.0f;
    float gainReductionDb = 0.0f;   // shown gain reduction, never negative
    float maxOutPeak = 0.0f;        // only grows until the OUT PEAK card resets it
    float shownLufs = -70.0f;
    int inHoldTicks = 0;            // ticks before inPeakHold starts to fall; may go below 0
    int outHoldTicks = 0;
    int lastMode = -1;              // mode index the dimming was last applied for; -1 before the first tick

private:
    /** Everything paint draws that depends only on the theme, the accents and the size. */
    void paintStaticLayer (juce::Graphics& g) const;

    /** What the live readouts show: the texts, the ATTEN colour choice, and the mode and
        ceiling the help text is written for. */
    struct Readouts
    {
        juce::String gainReduction;
        bool isReducing = false;
        juce::String loudness;
        juce::String outPeak;
        int mode = -1;
        float helpCeilingDb = 0.0f;
    };

    Readouts currentReadouts() const;

    /** Repaints the box of every readout that differs from `shown`, then remembers the new ones. */
    void repaintChangedReadouts();

    void refreshPresetName();
    void openPresetMenu();
    void selectPreviousPreset();
    void selectNextPreset();
    void showBrandMenu();
    static void handleBrandMenuResult (int result);

    LayerCache backdrop { true };
    Readouts shown;   // as of the last repaint request, so a pending paint will show these

    // The parameters tick and paint read, resolved once in the constructor.
    std::atomic<float>& thresholdDb;
    std::atomic<float>& ceilingDb;
    std::atomic<float>& modeIndex;  // the LimitMode index, as a float

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimitContent)
};
