#include "editor/LimitEditor.h"
#include "engine/LimitProcessor.h"
#include "kit/Theme.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace
{
// One processor and editor for the whole run; the message manager must exist for components.
struct EditorRig
{
    EditorRig()
    {
        processor.prepareToPlay (48000.0, 512);
        editor.reset (dynamic_cast<LimitEditor*> (processor.createEditor()));
        editor->stopTimer();   // ticks are driven by the benchmark, not the message loop
    }

    juce::ScopedJuceInitialiser_GUI juce;
    LimitProcessor processor;
    std::unique_ptr<LimitEditor> editor;
};

EditorRig& rig()
{
    static EditorRig instance;
    return instance;
}

// Paints what one tick invalidates, as a window would: the two readout regions, the history
// (repainted on every push) and both faders (their meters move on every tick here), clipped
// to those rectangles, on the software renderer at the design scale.
void BM_MeterTickWithRepaint (benchmark::State& state)
{
    auto& r = rig();
    auto& content = r.editor->getContent();
    juce::Image canvas (juce::Image::RGB, 1100, 700, true, juce::SoftwareImageType());
    juce::RectangleList<int> dirty;
    dirty.add ({ 860, 118, 200, 40 });
    dirty.add ({ 780, 452, 280, 160 });
    dirty.add (content.history.getBounds());
    dirty.add (content.thresholdFader.getBounds());
    dirty.add (content.ceilingFader.getBounds());

    auto& meters = r.processor.engine.meters;
    int n = 0;
    for (auto _ : state)
    {
        // Alternating loud and quiet chunks keep both fader meters moving beyond their dead band;
        // a 7 dB gain-reduction hit every 15 ticks (a beat at 2 Hz) decays between hits.
        const bool loud = (n & 1) == 0;
        meters.inputPeak = loud ? 0.95f : 0.3f;
        meters.outputPeak = loud ? 0.89f : 0.25f;
        meters.maxGainReductionDb = n % 15 == 0 ? 7.0f : 0.5f;
        meters.loudnessLufs = loud ? -9.5f : -9.6f;
        ++n;

        r.editor->timerCallback();

        juce::Graphics g (canvas);
        g.reduceClipRegion (dirty);
        content.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_MeterTickWithRepaint)->Unit (benchmark::kMicrosecond);

void BM_FullContentPaint1100x700 (benchmark::State& state)
{
    auto& content = rig().editor->getContent();
    juce::Image canvas (juce::Image::RGB, 1100, 700, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        content.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_FullContentPaint1100x700)->Unit (benchmark::kMicrosecond);

// The first paint after a theme change renders the static layers again (the worst single paint).
void BM_FullContentPaintAfterThemeChange (benchmark::State& state)
{
    auto& content = rig().editor->getContent();
    juce::Image canvas (juce::Image::RGB, 1100, 700, true, juce::SoftwareImageType());
    const bool wasLight = zel::isLightTheme.load();
    for (auto _ : state)
    {
        zel::isLightTheme = ! zel::isLightTheme.load();
        juce::Graphics g (canvas);
        content.paintEntireComponent (g, false);
    }
    zel::isLightTheme = wasLight;
}
BENCHMARK (BM_FullContentPaintAfterThemeChange)->Unit (benchmark::kMicrosecond);
} // namespace
