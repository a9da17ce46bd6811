/*
 * Checks the kit's Toggle bound to the "truepeak" parameter of TestProcessor. A release inside the
 * bounds flips the value as one begin/end gesture, and a press alone does nothing. Painting must
 * put track, thumb and caption at fixed pixels, and outside changes to the parameter must show at
 * once. Each test builds a fresh processor and toggle in the dark theme.
 */
#include <gtest/gtest.h>

#include "TestProcessor.h"
#include "WidgetTestSupport.h"
#include "kit/Theme.h"
#include "kit/Toggle.h"
#include "support/ImageProbe.h"
#include "support/MouseEvents.h"
#include "support/ThemeRestore.h"

namespace
{
using mouse::click;

// A 200 x 22 toggle on "truepeak" (off), dark theme.
class ToggleTest : public ::testing::Test
{
protected:
    ToggleTest()
    {
        zel::isLightTheme = false;
        toggle.setBounds (0, 0, 200, 22);
    }

    // The parameter the gesture counter listens to; "truepeak" is always made by TestProcessor.
    juce::AudioProcessorParameter& parameter() { return *processor.apvts.getParameter ("truepeak"); }

    ScopedThemeRestore theme;
    TestProcessor processor;
    zel::zel_default::Toggle toggle { processor.apvts, "truepeak", "TRUE PEAK" };
};

struct ReleaseCase
{
    const char* name;
    float x, y;
    bool flips;
};

class ToggleRelease : public ToggleTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P (ToggleRelease, FlipsOnceAsOneGestureOnlyInside)
{
    const auto& c = GetParam();
    widgettest::GestureCounter gestures (parameter());

    click (toggle, { 10.0f, 10.0f }, { c.x, c.y });
    // The first click starts from off, so a counted release ends on 1 and a release outside leaves
    // 0.
    EXPECT_EQ (processor.getPlain ("truepeak"), c.flips ? 1.0f : 0.0f);
    EXPECT_EQ (gestures.begins, c.flips ? 1 : 0);
    EXPECT_EQ (gestures.ends, c.flips ? 1 : 0);

    // The second click either flips back from 1 or again does nothing, so both kinds of row end at
    // 0.
    click (toggle, { 10.0f, 10.0f }, { c.x, c.y });
    EXPECT_EQ (processor.getPlain ("truepeak"), 0.0f);
}

// The bounds cover x 0 to 199 and y 0 to 21. (199, 21) is the last pixel inside, while x = 200, y
// = 22 and y = −1 each lie just past an edge.
INSTANTIATE_TEST_SUITE_P (Table, ToggleRelease, ::testing::Values (
    ReleaseCase { "onTheTrack",      10.0f,  10.0f, true },
    ReleaseCase { "onTheCaption",   150.0f,  10.0f, true },
    ReleaseCase { "lastPixel",      199.0f,  21.0f, true },
    ReleaseCase { "rightOfIt",      200.0f,  10.0f, false },
    ReleaseCase { "belowIt",         10.0f,  22.0f, false },
    ReleaseCase { "aboveIt",         10.0f,  -1.0f, false }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST_F (ToggleTest, PressDoesNothing)
{
    widgettest::GestureCounter gestures (parameter());
    toggle.mouseDown (mouse::eventAt (toggle, { 10.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier));
    // The press may start no gesture and change no value; the change belongs to the release.
    EXPECT_EQ (gestures.begins + gestures.changes, 0);
}

// 22 px high: track (0, 2, 34, 18), thumb (3, 5, 12, 12) when off and (19, 5, 12, 12) when on,
// caption from x = 43.
TEST_F (ToggleTest, TrackAndThumbPositions)
{
    const auto off = widgettest::snapshot (toggle);
    EXPECT_EQ (off.getPixelAt (17, 1).getAlpha(), 0);
    EXPECT_EQ (off.getPixelAt (17, 2), juce::Colour (0xFF1C2432u));   // outline along the top
    EXPECT_EQ (off.getPixelAt (17, 19), juce::Colour (0xFF1C2432u));  // and the bottom
    EXPECT_EQ (off.getPixelAt (17, 20).getAlpha(), 0);
    EXPECT_EQ (off.getPixelAt (9, 11), juce::Colour (0xFF4A5568u));   // thumb
    EXPECT_EQ (off.getPixelAt (25, 11), juce::Colour (0xFF1A2230u));  // track
    EXPECT_EQ (off.getPixelAt (9, 4), juce::Colour (0xFF1A2230u));    // above the thumb's top at 5

    widgettest::RepaintCount repaints;
    widgettest::recordRepaints (toggle, repaints);
    // The toggle follows the parameter's change notification with exactly one whole repaint.
    processor.setPlain ("truepeak", 1.0f);
    EXPECT_EQ (repaints.whole, 1);
    // Removes the recorder, which replaces painting, so the next snapshot draws the toggle again.
    toggle.setCachedComponentImage (nullptr);

    const auto on = widgettest::snapshot (toggle);
    EXPECT_EQ (on.getPixelAt (25, 11), juce::Colour (0xFFFFFFFFu));   // thumb at 19
    const auto track = on.getPixelAt (9, 11);
    EXPECT_EQ (track.getAlpha(), 255);
    EXPECT_GT (track.getBlue(), 240);                                // accent gradient, no outline
    EXPECT_EQ (on.getPixelAt (17, 1).getAlpha(), 0);
    EXPECT_GT (on.getPixelAt (17, 2).getBlue(), 240);

    // The caption: nothing between the track and x = 43, ink starting just after.
    int firstInk = 200;
    // Scans right of the track from x = 35 for the leftmost pixel with alpha above 60, so faint
    // anti-aliasing does not count; 200 means no ink was found.
    for (int y = 0; y < 22; ++y)
        for (int x = 35; x < 200; ++x)
            if (on.getPixelAt (x, y).getAlpha() > 60)
                firstInk = juce::jmin (firstInk, x);
    EXPECT_GE (firstInk, 43);
    // Allows up to three pixels of side bearing before the first glyph's ink.
    EXPECT_LE (firstInk, 46);
}

TEST_F (ToggleTest, FollowsExternalChangesAtOnce)
{
    for (const float value : { 1.0f, 0.0f, 1.0f })
    {
        processor.setPlain ("truepeak", value);
        const auto image = widgettest::snapshot (toggle);
        // The white thumb at (25, 11) must appear exactly when the value is on, checked after each
        // change without any click.
        EXPECT_EQ (image.getPixelAt (25, 11) == juce::Colour (0xFFFFFFFFu), value > 0.5f) << value;
    }
}
} // namespace
