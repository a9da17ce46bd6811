#include "editor/LimitEditor.h"
#include "engine/LimitProcessor.h"
#include "engine/ParameterIds.h"
#include "kit/Theme.h"
#include "support/RecordingPeer.h"
#include "support/TempHome.h"
#include "support/ThemeRestore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
int windowHeightFor (int width)
{
    return juce::roundToInt ((float) width * 700.0f / 1100.0f);
}

// The first pixel where two images differ, if any.
std::optional<juce::Point<int>> firstDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return juce::Point<int>();

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    const auto rowBytes = (size_t) (a.getWidth() * da.pixelStride);

    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), rowBytes) != 0)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return juce::Point<int> (x, y);

    return std::nullopt;
}

// Empty when the window shows what a full paint shows; otherwise where and how it differs.
std::string screenVersusFullPaint (RecordedWindow& window)
{
    const auto whole = window.paintWhole();
    const auto diff = firstDifference (window.screenImage(), whole);
    if (! diff.has_value())
        return {};

    return "first differing pixel at " + diff->toString().toStdString() + ": screen "
         + window.screenImage().getPixelAt (diff->x, diff->y).toDisplayString (true).toStdString() + ", full paint "
         + whole.getPixelAt (diff->x, diff->y).toDisplayString (true).toStdString();
}

// The limiter editor in a recorded window of the given width, its timer stopped so the test
// drives the ticks; meter values are written into the engine's atomics as the audio thread
// publishes them.
struct EditorWindow
{
    EditorWindow (int width, bool light)
    {
        zel::isLightTheme = light;
        editor.reset (dynamic_cast<LimitEditor*> (processor.createEditor()));
        editor->stopTimer();
        window = std::make_unique<RecordedWindow> (*editor, width, windowHeightFor (width));
    }

    ~EditorWindow()
    {
        window.reset();
        editor.reset();
    }

    LimitContent& content() { return editor->getContent(); }

    void setMeters (float in, float out, float grDb, float lufs)
    {
        auto& m = processor.engine.meters;
        m.inputPeak = in;
        m.outputPeak = out;
        m.maxGainReductionDb = grDb;
        m.loudnessLufs = lufs;
    }

    void setPlain (const char* id, float v)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }

    // Whole-window rectangle of a rectangle in the content's design pixels, as the window's
    // repaint requests receive it.
    juce::Rectangle<int> windowAreaOf (juce::Rectangle<int> designArea)
    {
        return designArea.transformedBy (content().getTransform());
    }

    ScopedThemeRestore theme;
    ScopedTempHome home;
    LimitProcessor processor;
    std::unique_ptr<LimitEditor> editor;
    std::unique_ptr<RecordedWindow> window;
};

// A moving programme: loud, peaks between -20 dB and 0 dB into the limiter, or quiet, between
// -40 dB and -14 dB, which keeps the meter bars clear of the fader thumbs at the top; the output
// held under -1 dB, a gain-reduction hit every few ticks and a loudness that wanders by tenths.
struct Programme
{
    void next (EditorWindow& w, bool quiet = false)
    {
        const float in = quiet ? 0.01f + 0.19f * random.nextFloat() : 0.1f + 0.9f * random.nextFloat();
        const float out = std::min (in, 0.89f) * (0.8f + 0.2f * random.nextFloat());
        const float gr = (n % 5 == 0) ? 9.0f * random.nextFloat() : 0.3f * random.nextFloat();
        const float lufs = -12.0f + 4.0f * random.nextFloat();
        w.setMeters (in, out, gr, lufs);
        ++n;
    }

    juce::Random random { 20261213 };
    int n = 0;
};

struct IdentityCase { const char* name; int width; int otherWidth; bool light; };
void PrintTo (const IdentityCase& row, std::ostream* os) { *os << row.name; }
class TickPainting : public ::testing::TestWithParam<IdentityCase> {};

// After every tick the window, painted only where the tick invalidated, must equal a full paint
// of the editor. The full paint starts from freshly rendered background layers after every
// event that could leave a cached layer stale (theme flip, resize) and at regular intervals, so
// a stale cache shows as a difference too.
TEST_P (TickPainting, ShowsWhatAFullPaintShowsAfterEveryTick)
{
    const auto& c = GetParam();
    EditorWindow w (c.width, c.light);
    Programme programme;
    int step = 0;

    const auto check = [&] (const char* phase, bool freshLayers)
    {
        w.window->paintInvalidated();
        if (freshLayers || step % 16 == 0)
            w.content().releaseCachedLayers();
        const auto whole = w.window->paintWhole();
        const auto diff = firstDifference (w.window->screenImage(), whole);
        ++step;
        if (diff.has_value())
            ADD_FAILURE() << phase << " step " << step << ": first differing pixel at " << diff->x << ", " << diff->y
                          << " (screen " << w.window->screenImage().getPixelAt (diff->x, diff->y).toDisplayString (true)
                          << ", full paint " << whole.getPixelAt (diff->x, diff->y).toDisplayString (true) << ")";
        return ! diff.has_value();
    };

    const auto tick = [&] (const char* phase, bool freshLayers = false)
    {
        w.editor->timerCallback();
        return check (phase, freshLayers);
    };

    for (int i = 0; i < 40; ++i)
    {
        programme.next (w);
        ASSERT_TRUE (tick ("moving audio"));
    }

    // The peak holds run out and fall while the bars move below the thumbs.
    for (int i = 0; i < 90; ++i)
    {
        programme.next (w, true);
        ASSERT_TRUE (tick ("quiet audio"));
    }

    // Parameter changes between ticks: the help text, the history's ceiling lines and label,
    // the fader thumbs and the dimmed release controls.
    w.setPlain (ParameterIds::mode, 0.0f);
    w.setPlain (ParameterIds::ceiling, -3.0f);
    w.setPlain (ParameterIds::threshold, -18.0f);
    programme.next (w);
    ASSERT_TRUE (tick ("parameters changed"));

    for (int i = 0; i < 16; ++i)
    {
        programme.next (w);
        ASSERT_TRUE (tick ("moving audio, record safe"));
    }

    zel::isLightTheme = ! zel::isLightTheme.load();
    w.content().header.themeToggle.onChange();
    ASSERT_TRUE (check ("theme flipped", false));
    for (int i = 0; i < 16; ++i)
    {
        programme.next (w);
        ASSERT_TRUE (tick ("moving audio, other theme"));
    }

    w.window->resizeWindow (c.otherWidth, windowHeightFor (c.otherWidth));
    ASSERT_TRUE (check ("resized", false));
    for (int i = 0; i < 16; ++i)
    {
        programme.next (w);
        ASSERT_TRUE (tick ("moving audio, resized"));
    }

    w.window->resizeWindow (c.width, windowHeightFor (c.width));
    programme.next (w);
    ASSERT_TRUE (tick ("resized back"));

    // The device stops: the meters fall to silence and everything decays and scrolls away.
    w.processor.releaseResources();
    for (int i = 0; i < 320; ++i)
        ASSERT_TRUE (tick ("device stopped"));
}

INSTANTIATE_TEST_SUITE_P (Table, TickPainting, ::testing::Values (
    IdentityCase { "design1100Dark",     1100, 1373, false },
    IdentityCase { "design1100Light",    1100, 1760, true },
    IdentityCase { "fractional1373Dark",  1373, 1100, false },
    IdentityCase { "fractional1373Light", 1373, 1237, true }),
    [] (const auto& row) { return std::string (row.param.name); });

struct RestCase { const char* name; std::function<void (EditorWindow&)> rest; };
void PrintTo (const RestCase& row, std::ostream* os) { *os << row.name; }
class TickAtRest : public ::testing::TestWithParam<RestCase> {};

// Loud audio, then a condition in which nothing moves any more: within 400 ticks (the history
// takes 240 to scroll the last movement out) every tick must stop invalidating anything.
TEST_P (TickAtRest, SettlesToNoRepaintAtAll)
{
    EditorWindow w (1373, false);
    Programme programme;
    for (int i = 0; i < 60; ++i)
    {
        programme.next (w);
        w.editor->timerCallback();
        w.window->paintInvalidated();
    }

    GetParam().rest (w);
    for (int i = 0; i < 400; ++i)
    {
        w.editor->timerCallback();
        w.window->paintInvalidated();
    }

    for (int i = 0; i < 60; ++i)
    {
        w.editor->timerCallback();
        ASSERT_TRUE (w.window->invalidated().isEmpty())
            << "tick " << i << " invalidated " << w.window->invalidated().getBounds().toString();
    }
}

INSTANTIATE_TEST_SUITE_P (Table, TickAtRest, ::testing::Values (
    RestCase { "silenceHeld",   [] (EditorWindow& w) { w.setMeters (0.0f, 0.0f, 0.0f, -70.0f); } },
    RestCase { "deviceStopped", [] (EditorWindow& w) { w.processor.releaseResources(); } },
    // A device that stops without telling the processor leaves its last block's levels behind.
    RestCase { "metersFrozen",  [] (EditorWindow& w) { w.setMeters (0.7f, 0.6f, 0.0f, -11.3f); } }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (TickAtRest, AFreshEditorWithoutAudioSettlesToo)
{
    EditorWindow w (1760, true);
    for (int i = 0; i < 300; ++i)
    {
        w.editor->timerCallback();
        w.window->paintInvalidated();
    }
    w.editor->timerCallback();
    EXPECT_TRUE (w.window->invalidated().isEmpty());
}

// Once at rest, a single readout that changes invalidates exactly its own text box (with a
// margin, widened past its card), nothing else.
struct ReadoutCase { const char* name; std::function<void (EditorWindow&)> change; juce::Rectangle<int> designArea; };
void PrintTo (const ReadoutCase& row, std::ostream* os) { *os << row.name; }
class ReadoutRepaint : public ::testing::TestWithParam<ReadoutCase> {};

TEST_P (ReadoutRepaint, InvalidatesOnlyTheChangedTextBox)
{
    for (const int width : { 1100, 1373 })
    {
        EditorWindow w (width, false);
        w.setMeters (0.0f, 0.0f, 0.0f, -70.0f);
        for (int i = 0; i < 300; ++i)
        {
            w.editor->timerCallback();
            w.window->paintInvalidated();
        }
        ASSERT_TRUE (w.window->invalidated().isEmpty());

        GetParam().change (w);
        const auto expected = w.windowAreaOf (GetParam().designArea);
        EXPECT_EQ (w.window->invalidated().getBounds(), expected) << "width " << width;
        EXPECT_EQ (w.window->invalidated().getNumRectangles(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, ReadoutRepaint, ::testing::Values (
    ReadoutCase { "loudness",
                  [] (EditorWindow& w) { w.processor.engine.meters.loudnessLufs = -14.2f; w.editor->timerCallback(); },
                  { 793, 481, 121, 31 } },
    ReadoutCase { "helpTextOnModeChange",
                  [] (EditorWindow& w)
                  {
                      // MIX to LOUD: no dimming changes; the selector repaints itself on the change.
                      w.setPlain (ParameterIds::mode, 1.0f);
                      w.editor->timerCallback();
                      w.window->paintInvalidated();
                      w.setPlain (ParameterIds::mode, 2.0f);
                      w.window->paintInvalidated();
                      w.editor->timerCallback();
                  },
                  { 779, 535, 283, 46 } },
    ReadoutCase { "outPeakReset",
                  [] (EditorWindow& w)
                  {
                      w.content().maxOutPeak = 0.5f;
                      w.editor->timerCallback();   // shows -6.0
                      w.window->paintInvalidated();
                      w.content().mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 990.0f, 480.0f },
                                                             {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &w.content(), &w.content(), juce::Time(),
                                                             { 990.0f, 480.0f }, juce::Time(), 1, false));
                  },
                  { 937, 481, 121, 31 } }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (ReadoutRepaint, AttenReadoutInvalidatesItsTextBoxAndTheHistoryItsNewColumns)
{
    EditorWindow w (1100, false);
    for (int i = 0; i < 300; ++i)
    {
        w.editor->timerCallback();
        w.window->paintInvalidated();
    }

    w.processor.engine.meters.maxGainReductionDb = 3.0f;
    w.editor->timerCallback();
    juce::RectangleList<int> expected;
    expected.add ({ 859, 127, 203, 24 });
    expected.add ({ 384, 152, 677, 230 });   // the new curve point
    EXPECT_EQ (w.window->invalidated().getBounds(), expected.getBounds());
    juce::RectangleList<int> outside (w.window->invalidated());
    outside.subtract (expected);
    EXPECT_TRUE (outside.isEmpty());
}
} // namespace

namespace
{
// One fader alone in a window of its own size (140 x 520: track 62..78 from y 40 to 450, meter
// area 44..446, thumb 64 x 26 centred at 40 + (1 - value) x 410, its shadow 4 px lower).
struct FaderWindow
{
    FaderWindow()
    {
        fader = std::make_unique<LimitFader> (processor.apvts, ParameterIds::threshold, "THRESHOLD");
        window = std::make_unique<RecordedWindow> (*fader, 140, 520);
    }

    ~FaderWindow()
    {
        window.reset();
        fader.reset();
    }

    ScopedThemeRestore theme;
    ScopedTempHome home;
    LimitProcessor processor;
    std::unique_ptr<LimitFader> fader;
    std::unique_ptr<RecordedWindow> window;
};

struct StripCase
{
    const char* name;
    float thresholdDb;           // places the thumb
    float fromLevel, fromPeak;
    float toLevel, toPeak;
    juce::Rectangle<int> expected;
};
void PrintTo (const StripCase& row, std::ostream* os) { *os << row.name; }
class FaderMeterStrip : public ::testing::TestWithParam<StripCase> {};

TEST_P (FaderMeterStrip, InvalidatesOnlyWhereTheBarOrMarkMoved)
{
    const auto& c = GetParam();
    FaderWindow f;
    auto* p = f.processor.apvts.getParameter (ParameterIds::threshold);
    p->setValueNotifyingHost (p->convertTo0to1 (c.thresholdDb));
    f.fader->setLevels (c.fromLevel, c.fromPeak);
    f.window->paintInvalidated();

    f.fader->setLevels (c.toLevel, c.toPeak);
    EXPECT_EQ (f.window->invalidated().getBounds(), c.expected);

    // And what it invalidated is enough: the window equals a full paint.
    f.window->paintInvalidated();
    EXPECT_EQ (screenVersusFullPaint (*f.window), "");
}

// Bar top at 44 + (1 - level) x 402, glow 3 px around it down to 449; peak mark at
// 446 - 402 x peak, 2 px high; a pixel of margin, and marks the span touches are taken in whole
// with a pixel around them. x 60..80, or 36..104 where the thumb is met; then the whole thumb
// (centre 245 at -15 dB: 230..264) and the scale ticks touched (the one at 450) are taken in.
INSTANTIATE_TEST_SUITE_P (Table, FaderMeterStrip, ::testing::Values (
    StripCase { "barRisesFromNothing",  0.0f, 0.0f, 0.0f, 0.5f, 0.0f,  { 60, 241, 20, 209 } },
    StripCase { "barFalls",             0.0f, 0.5f, 0.0f, 0.25f, 0.0f, { 60, 241, 20, 209 } },
    StripCase { "onlyTheMarkMoves",     0.0f, 0.5f, 0.5f, 0.5f, 0.25f, { 60, 244, 20, 105 } },
    StripCase { "barGoes",              0.0f, 0.5f, 0.0f, 0.0f, 0.0f,  { 60, 241, 20, 209 } },
    StripCase { "thumbInTheWay",      -15.0f, 0.0f, 0.0f, 0.5f, 0.0f,  { 36, 230, 68, 222 } },
    StripCase { "withinTheDeadBand",    0.0f, 0.5f, 0.5f, 0.503f, 0.497f, {} }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (FaderMeterStrip, AMovingMeterInTheScaledEditorInvalidatesOnlyItsStrip)
{
    EditorWindow w (1373, true);
    for (int i = 0; i < 300; ++i)
    {
        w.editor->timerCallback();
        w.window->paintInvalidated();
    }

    auto& fader = w.content().ceilingFader;
    fader.setLevels (0.6f, 0.7f);
    const auto strip = w.windowAreaOf (fader.getBounds().withTrimmedLeft (60).withWidth (20));
    const auto invalidated = w.window->invalidated().getBounds();
    EXPECT_TRUE (strip.contains (invalidated)) << invalidated.toString() << " outside " << strip.toString();
    EXPECT_LT (invalidated.getWidth() * invalidated.getHeight(),
               w.windowAreaOf (fader.getBounds()).getWidth() * w.windowAreaOf (fader.getBounds()).getHeight() / 8);
    w.window->paintInvalidated();
    EXPECT_EQ (screenVersusFullPaint (*w.window), "");
}
} // namespace

namespace
{
// One history alone in a window of its layout size, 677 x 230 (column step 677 / 240).
struct HistoryWindow
{
    HistoryWindow() { window = std::make_unique<RecordedWindow> (history, 677, 230); }
    ~HistoryWindow() { window.reset(); }

    void fill (float gr, float in, float out)
    {
        for (int i = 0; i < 240; ++i)
            history.push (gr, in, out, -1.0f);
        window->paintInvalidated();
    }

    ScopedThemeRestore theme;
    LimitHistory history;
    std::unique_ptr<RecordedWindow> window;
};

struct HistoryCase { const char* name; float gr, in, out, ceiling; bool repaints; };
void PrintTo (const HistoryCase& row, std::ostream* os) { *os << row.name; }
class HistoryPush : public ::testing::TestWithParam<HistoryCase> {};

TEST_P (HistoryPush, RepaintsTheWholeGraphOnlyWhenItsPictureChanges)
{
    const auto& c = GetParam();
    HistoryWindow w;
    w.fill (2.0f, -6.0f, -7.0f);
    w.history.push (c.gr, c.in, c.out, c.ceiling);
    EXPECT_EQ (w.window->invalidated().getBounds(), c.repaints ? juce::Rectangle<int> (677, 230) : juce::Rectangle<int>());
    w.window->paintInvalidated();
    EXPECT_EQ (screenVersusFullPaint (*w.window), "");
}

// Into a ring of identical entries. 30 dB of gain reduction draws like 12 dB, and -95 dB like
// -90 dB (nothing), so those two rings take such an entry without a change.
INSTANTIATE_TEST_SUITE_P (Table, HistoryPush, ::testing::Values (
    HistoryCase { "sameEntry",        2.0f, -6.0f, -7.0f, -1.0f, false },
    HistoryCase { "newInput",         2.0f, -3.0f, -7.0f, -1.0f, true },
    HistoryCase { "newOutput",        2.0f, -6.0f, -9.0f, -1.0f, true },
    HistoryCase { "newGainReduction", 5.0f, -6.0f, -7.0f, -1.0f, true },
    HistoryCase { "newCeiling",       2.0f, -6.0f, -7.0f, -3.0f, true }),
    [] (const auto& row) { return std::string (row.param.name); });

struct SameDrawingCase { const char* name; float fillGr, fillIn, pushGr, pushIn; };
void PrintTo (const SameDrawingCase& row, std::ostream* os) { *os << row.name; }
class HistorySameDrawing : public ::testing::TestWithParam<SameDrawingCase> {};

TEST_P (HistorySameDrawing, EntriesThatDrawAlikeRepaintNothing)
{
    const auto& c = GetParam();
    HistoryWindow w;
    w.fill (c.fillGr, c.fillIn, -7.0f);
    w.history.push (c.pushGr, c.pushIn, -7.0f, -1.0f);
    EXPECT_TRUE (w.window->invalidated().isEmpty());
}

INSTANTIATE_TEST_SUITE_P (Table, HistorySameDrawing, ::testing::Values (
    SameDrawingCase { "reductionBeyond12dB", 12.0f, -6.0f, 30.0f, -6.0f },
    SameDrawingCase { "inputBelowMinus90",    2.0f, -90.0f, 2.0f, -95.0f },
    SameDrawingCase { "inputAbove0dB",        2.0f, 0.0f, 2.0f, 3.0f }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (HistoryPush, AChangeKeepsRepaintingUntilItHasScrolledOut)
{
    HistoryWindow w;
    w.fill (0.0f, -60.0f, -60.0f);
    w.history.push (6.0f, -1.0f, -2.0f, -1.0f);
    w.window->paintInvalidated();

    // The odd entry moves one column left per push and leaves with the 240th.
    for (int k = 1; k <= 240; ++k)
    {
        w.history.push (0.0f, -60.0f, -60.0f, -1.0f);
        ASSERT_EQ (w.window->invalidated().getBounds(), juce::Rectangle<int> (677, 230)) << "push " << k;
        w.window->paintInvalidated();
    }

    w.history.push (0.0f, -60.0f, -60.0f, -1.0f);
    EXPECT_TRUE (w.window->invalidated().isEmpty());
    EXPECT_EQ (screenVersusFullPaint (*w.window), "");
}
} // namespace
