/*
 * Drives the kit knob, a 96 × 122 component holding one rotary slider bound to an APVTS parameter,
 * through synthetic mouse events and reads the results back from the test processor. The fixture
 * builds the knob on "release" with a value formatter that logs every value it is asked to format,
 * so a test can tell when the value line was painted and for which value. Drags, double-clicks and
 * changes made on the processor side are checked for the value reached, for the begin/end gesture
 * pairs the parameter sees, and for which pixel rows of a snapshot change.
 */
#include <gtest/gtest.h>

#include "TestProcessor.h"
#include "WidgetTestSupport.h"
#include "kit/Knob.h"
#include "kit/Theme.h"
#include "support/ImageProbe.h"
#include "support/MouseEvents.h"

namespace
{

// A knob on "release" (1 to 1000 ms, default 100) whose value text records what it was asked for.
class KnobTest : public ::testing::Test
{
protected:
    // The formatter keeps one decimal, so 60 is logged as 60.0f and shown as "60.0 ms".
    KnobTest()
        : knob (processor.apvts, "release", "RELEASE", [this] (float v)
                {
                    formatted.push_back (v);
                    return juce::String (v, 1) + " ms";
                })
    {
    }

    // Relies on child 0 being the slider, which the first test asserts before anything else uses
    // it.
    juce::Slider& slider() { return *dynamic_cast<juce::Slider*> (knob.getChildComponent (0)); }

    // A press at the slider's centre, one drag by (dx, dy), a release there.
    void drag (float dx, float dy)
    {
        // (41, 41) is the centre of the 82 × 82 slider in its own coordinates; the press gives the
        // drag its start point, and the release closes the gesture the press opened.
        const juce::Point<float> start (41.0f, 41.0f), end (41.0f + dx, 41.0f + dy);
        auto& s = slider();
        s.mouseDown (mouse::eventAt (s, start, juce::ModifierKeys::leftButtonModifier));
        s.mouseDrag (mouse::makeEvent (s, end, juce::ModifierKeys::leftButtonModifier, start, 1, true));
        s.mouseUp (mouse::makeEvent (s, end, juce::ModifierKeys::leftButtonModifier, start, 1, true));
    }

    TestProcessor processor;
    std::vector<float> formatted;
    zel::zel_default::Knob knob;
};

TEST_F (KnobTest, IsNinetySixByOneTwentyTwoWithTheSliderSquareOnTop)
{
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (0, 0, 96, 122));
    ASSERT_EQ (knob.getNumChildComponents(), 1);
    // The slider is centred across the 96-px width, (96 − 82) / 2 = 7, which leaves the rows below
    // 82 for the caption and value lines.
    EXPECT_EQ (slider().getBounds(), juce::Rectangle<int> (7, 0, 82, 82));
    EXPECT_TRUE (slider().isVisible());
    EXPECT_EQ (slider().getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (slider().getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (slider().getMinimum(), 1.0);
    EXPECT_EQ (slider().getMaximum(), 1000.0);
    EXPECT_DOUBLE_EQ (slider().getValue(), 100.0);

    const auto rotary = slider().getRotaryParameters();
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, 3.926991f);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, 8.63938f);
    EXPECT_TRUE (rotary.stopAtEnd);
}

struct DragCase
{
    const char* name;
    float startPlain;
    float dx, dy;
    float expectedPlain;
};

class KnobDrag : public KnobTest, public ::testing::WithParamInterface<DragCase> {};

// 240 pixels span the whole 1 to 1000 range linearly in this table: up 120 from 1 gives 1 + 999 ×
// 120 / 240 = 500.5. Horizontal and vertical movement add, so right 120 plus up 120 also reaches
// the maximum, and a drag past an end stays clamped there; either way the drag must count as
// exactly one gesture.
TEST_P (KnobDrag, MovesByPixelsOverTwoForty)
{
    const auto& c = GetParam();
    processor.setPlain ("release", c.startPlain);
    widgettest::GestureCounter gestures (*processor.apvts.getParameter ("release"));

    drag (c.dx, c.dy);
    EXPECT_NEAR (processor.getPlain ("release"), c.expectedPlain, 0.01f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}

INSTANTIATE_TEST_SUITE_P (Table, KnobDrag, ::testing::Values (
    DragCase { "up240MinToMax",          1.0f,    0.0f, -240.0f, 1000.0f },
    DragCase { "up120Right120MinToMax",  1.0f,  120.0f, -120.0f, 1000.0f },
    DragCase { "up120MinToHalf",         1.0f,    0.0f, -120.0f,  500.5f },
    DragCase { "down240MaxToMin",     1000.0f,    0.0f,  240.0f,    1.0f },
    DragCase { "beyondTheEndStops",   1000.0f,   50.0f, -100.0f, 1000.0f }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST_F (KnobTest, DoubleClickSetsTheDefaultInOneGesture)
{
    processor.setPlain ("release", 700.0f);
    widgettest::GestureCounter gestures (*processor.apvts.getParameter ("release"));

    auto& s = slider();
    // The reset to the default 100 must arrive as one begin, one change and one end, not as a run
    // of steps.
    s.mouseDoubleClick (mouse::eventAt (s, { 20.0f, 60.0f }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FLOAT_EQ (processor.getPlain ("release"), 100.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (gestures.changes, 1);
}

TEST_F (KnobTest, ValueTextFollowsAChangeMadeElsewhere)
{
    widgettest::RepaintCount repaints;
    widgettest::recordRepaints (knob, repaints);

    processor.setPlain ("release", 60.0f);
    EXPECT_DOUBLE_EQ (slider().getValue(), 60.0);
    EXPECT_GE (repaints.whole, 1);

    // Drops any cached image so the snapshot paints afresh and the formatter is called for the
    // current value.
    knob.setCachedComponentImage (nullptr);
    formatted.clear();
    const auto at60 = widgettest::snapshot (knob);
    ASSERT_FALSE (formatted.empty());
    EXPECT_FLOAT_EQ (formatted.back(), 60.0f);

    processor.setPlain ("release", 250.0f);
    const auto at250 = widgettest::snapshot (knob);
    EXPECT_FLOAT_EQ (formatted.back(), 250.0f);

    // The value line (0, 101, 96, 16) changed; the caption line (0, 84, 96, 16) did not.
    const auto line = [] (const juce::Image& image, int y) { return image.getClippedImage ({ 0, y, 96, 16 }).createCopy(); };
    EXPECT_FALSE (probe::samePixels (line (at60, 101), line (at250, 101)));
    EXPECT_TRUE (probe::samePixels (line (at60, 84), line (at250, 84)));
}

TEST (Knob, WithoutValueTextShowsTheParametersOwnText)
{
    TestProcessor processor;
    // An empty formatter makes the knob fall back on the parameter's own text; the other knob's
    // formatter returns a fixed string, so the two can be compared at the same value.
    zel::zel_default::Knob withText (processor.apvts, "release", "RELEASE", [] (float) { return juce::String ("100.0 ms"); });
    zel::zel_default::Knob own (processor.apvts, "release", "RELEASE", {});
    processor.setPlain ("release", 100.0f);
    ASSERT_EQ (processor.apvts.getParameter ("release")->getCurrentValueAsText(), "100.00");

    // The parameter's own text "100.00" differs from "100.0 ms": the same caption, a different value line.
    const auto a = widgettest::snapshot (withText), b = widgettest::snapshot (own);
    EXPECT_FALSE (probe::samePixels (a.getClippedImage ({ 0, 101, 96, 16 }).createCopy(), b.getClippedImage ({ 0, 101, 96, 16 }).createCopy()));
    // Ink above 20 pixels at threshold 100 shows the fallback text was really drawn and not left
    // blank.
    EXPECT_GT (probe::inkCount (b.getClippedImage ({ 0, 101, 96, 16 }).createCopy(), 100), 20);
}

TEST (Knob, UnknownIdLeavesTheSliderUnbound)
{
    TestProcessor processor;
    zel::zel_default::Knob knob (processor.apvts, "nothing", "NONE", {});
    auto& slider = *dynamic_cast<juce::Slider*> (knob.getChildComponent (0));
    // 10 is juce::Slider's default maximum, so no range was taken from any parameter.
    EXPECT_EQ (slider.getMaximum(), 10.0);
    slider.setValue (4.0);
    // With nothing attached, the double-click leaves the value at 4, and the knob still paints its
    // face.
    slider.mouseDoubleClick (mouse::eventAt (slider, { 41.0f, 41.0f }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (slider.getValue(), 4.0);
    EXPECT_GT (probe::inkCount (widgettest::snapshot (knob), 100), 50);
}
} // namespace
