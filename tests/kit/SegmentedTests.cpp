#include <gtest/gtest.h>

#include "TestProcessor.h"
#include "WidgetTestSupport.h"
#include "kit/Segmented.h"
#include "kit/Theme.h"
#include "support/ImageProbe.h"
#include "support/MouseEvents.h"
#include "support/ThemeRestore.h"

namespace
{
using mouse::click;

// A 360 x 38 control on "mode" (default 1) with the limiter's three choices, dark theme.
class SegmentedTest : public ::testing::Test
{
protected:
    SegmentedTest()
    {
        zel::isLightTheme = false;
        segmented.setBounds (0, 0, 360, 38);
    }

    juce::AudioProcessorParameter& parameter() { return *processor.apvts.getParameter ("mode"); }

    // Lit by the gradient: opaque and strongly blue; the glow around the lit segment is
    // accent1 at 0.3 over the body; the body itself is controlBackground 0xFF0B1018.
    static bool isLit (juce::Colour c) { return c.getAlpha() == 255 && c.getBlue() > 240; }
    static bool isGlow (juce::Colour c) { return c.getBlue() > 70 && c.getBlue() < 110; }
    static bool isBody (juce::Colour c) { return c == juce::Colour (0xFF0B1018u); }

    ScopedThemeRestore theme;
    TestProcessor processor;
    zel::zel_default::Segmented segmented { processor.apvts, "mode", { "RECORD SAFE", "MIX", "LOUD" } };
};

struct SegmentCase
{
    const char* name;
    int x;
    int index;
};

class SegmentRelease : public SegmentedTest, public ::testing::WithParamInterface<SegmentCase> {};

TEST_P (SegmentRelease, SelectsTheSegmentUnderTheReleaseInOneGesture)
{
    const auto& c = GetParam();
    processor.setPlain ("mode", (float) ((c.index + 1) % 3));
    widgettest::GestureCounter gestures (parameter());

    click (segmented, { 180.0f, 19.0f }, { (float) c.x, 19.0f });
    EXPECT_EQ (processor.getPlain ("mode"), (float) c.index);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}

INSTANTIATE_TEST_SUITE_P (Table, SegmentRelease, ::testing::Values (
    SegmentCase { "x0",     0, 0 },
    SegmentCase { "x119", 119, 0 },
    SegmentCase { "x120", 120, 1 },
    SegmentCase { "x239", 239, 1 },
    SegmentCase { "x240", 240, 2 },
    SegmentCase { "x359", 359, 2 }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST_F (SegmentedTest, ReleaseOutsideOrOnTheShownSegmentChangesNothing)
{
    widgettest::GestureCounter gestures (parameter());
    for (const auto releaseAt : { juce::Point<float> (360.0f, 19.0f), { 100.0f, 38.0f }, { -1.0f, 19.0f }, { 100.0f, -1.0f } })
        click (segmented, { 20.0f, 19.0f }, releaseAt);
    click (segmented, { 180.0f, 19.0f });  // segment 1, already shown

    EXPECT_EQ (processor.getPlain ("mode"), 1.0f);
    EXPECT_EQ (gestures.begins + gestures.ends + gestures.changes, 0);
}

// At 360 x 38 the segments are 115.67 px wide from x = 3.5, 122.17 and 240.83, and 31 px high
// from y = 3.5; the lit one has a 2 px glow around it.
TEST_F (SegmentedTest, SegmentGeometry)
{
    const auto image = widgettest::snapshot (segmented);  // segment 1 lit

    // Left and right edges, probed between the rounded corners.
    for (const int y : { 13, 25 })
    {
        EXPECT_TRUE (isBody (image.getPixelAt (118, y))) << y;  // segment 0: no fill
        EXPECT_TRUE (isGlow (image.getPixelAt (121, y))) << y;  // glow from 120.17
        EXPECT_TRUE (isLit (image.getPixelAt (123, y))) << y;   // segment 1 from 122.17
        EXPECT_TRUE (isLit (image.getPixelAt (236, y))) << y;   // to 237.83
        EXPECT_TRUE (isGlow (image.getPixelAt (238, y))) << y;
        EXPECT_TRUE (isBody (image.getPixelAt (241, y))) << y;  // segment 2: no fill
    }
    // Top and bottom edges, probed in the middle of the segment (the label is only in its middle rows).
    EXPECT_TRUE (isLit (image.getPixelAt (180, 4)));    // from 3.5
    EXPECT_TRUE (isLit (image.getPixelAt (180, 33)));   // to 34.5
    EXPECT_TRUE (isGlow (image.getPixelAt (180, 2)));   // glow from 1.5
    EXPECT_TRUE (isGlow (image.getPixelAt (180, 35)));  // to 36.5
    EXPECT_TRUE (isBody (image.getPixelAt (60, 2)));
    EXPECT_EQ (image.getPixelAt (180, 0), juce::Colour (0xFF1C2432u));  // outline along the top
}

TEST_F (SegmentedTest, FollowsExternalChangesAtOnce)
{
    widgettest::RepaintCount repaints;
    widgettest::recordRepaints (segmented, repaints);
    processor.setPlain ("mode", 2.0f);
    EXPECT_EQ (repaints.whole, 1);
    segmented.setCachedComponentImage (nullptr);

    const auto image = widgettest::snapshot (segmented);
    EXPECT_TRUE (isLit (image.getPixelAt (250, 19)));
    EXPECT_FALSE (isLit (image.getPixelAt (130, 19)));

    processor.setPlain ("mode", 0.0f);
    EXPECT_TRUE (isLit (widgettest::snapshot (segmented).getPixelAt (8, 19)));
}
} // namespace
