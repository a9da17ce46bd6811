#include "editor/LimitEditor.h"
#include "engine/LimitProcessor.h"
#include "kit/Theme.h"
#include "support/RecordingPeer.h"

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

// The meter values the tick benchmarks publish on tick n: alternating loud and quiet chunks keep
// both fader meters moving beyond their dead band; a 7 dB gain-reduction hit every 15 ticks (a
// beat at 2 Hz) decays between hits.
void publishMovingMeters (LimitMeters& meters, int n)
{
    const bool loud = (n & 1) == 0;
    meters.inputPeak = loud ? 0.95f : 0.3f;
    meters.outputPeak = loud ? 0.89f : 0.25f;
    meters.maxGainReductionDb = n % 15 == 0 ? 7.0f : 0.5f;
    meters.loudnessLufs = loud ? -9.5f : -9.6f;
}

// A tick with a fixed list of repaints at the design scale: the two readout regions, the whole
// history and both whole faders, as the tick once invalidated them, clipped to those
// rectangles, on the software renderer. Kept as a reference row; the rows below paint what
// the tick really invalidates.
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
        publishMovingMeters (meters, n++);

        r.editor->timerCallback();

        juce::Graphics g (canvas);
        g.reduceClipRegion (dirty);
        content.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_MeterTickWithRepaint)->Unit (benchmark::kMicrosecond);

// A fresh editor of the given window width in a recorded window: every tick paints exactly what
// the component tree invalidated during it, clipped to it, on the software renderer, as a
// window's paint cycle does.
struct WindowRig
{
    explicit WindowRig (int width)
    {
        processor.prepareToPlay (48000.0, 512);
        editor.reset (dynamic_cast<LimitEditor*> (processor.createEditor()));
        editor->stopTimer();
        window = std::make_unique<RecordedWindow> (*editor, width, juce::roundToInt ((float) width * 700.0f / 1100.0f));
    }

    ~WindowRig()
    {
        window.reset();
        editor.reset();
    }

    void tickAndPaint()
    {
        editor->timerCallback();
        window->paintInvalidated();
    }

    LimitProcessor processor;
    std::unique_ptr<LimitEditor> editor;
    std::unique_ptr<RecordedWindow> window;
};

// Moving audio: the programme of BM_MeterTickWithRepaint, painted where the tick invalidated.
void BM_TickPaintingInvalidatedMoving (benchmark::State& state)
{
    WindowRig r ((int) state.range (0));
    int n = 0;
    for (auto _ : state)
    {
        publishMovingMeters (r.processor.engine.meters, n++);
        r.tickAndPaint();
    }
}
BENCHMARK (BM_TickPaintingInvalidatedMoving)->Arg (1100)->Arg (1760)->Unit (benchmark::kMicrosecond);

// At rest: loud audio, then the device stops and the display settles (400 ticks) before timing.
void BM_TickPaintingInvalidatedAtRest (benchmark::State& state)
{
    WindowRig r ((int) state.range (0));
    for (int n = 0; n < 60; ++n)
    {
        publishMovingMeters (r.processor.engine.meters, n);
        r.tickAndPaint();
    }
    r.processor.releaseResources();
    for (int n = 0; n < 400; ++n)
        r.tickAndPaint();

    for (auto _ : state)
        r.tickAndPaint();
}
BENCHMARK (BM_TickPaintingInvalidatedAtRest)->Arg (1100)->Arg (1760)->Unit (benchmark::kMicrosecond);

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
