#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "kit/PresetBox.h"
#include "kit/Theme.h"
#include "support/ImageProbe.h"
#include "support/MouseEvents.h"
#include "support/ThemeRestore.h"

namespace
{
using mouse::click;

class PresetBoxTest : public ::testing::Test
{
protected:
    PresetBoxTest()
    {
        zel::isLightTheme = false;
        box.setBounds (0, 0, 150, 34);
    }

    // In the dark theme the name (textPrimary 0xFFE9EEF8) is far brighter than the caption and
    // the mark (textSecondary 0xFF7C879A): a pixel with green above 170 belongs to the name.
    static bool isNameInk (juce::Colour c) { return c.getGreen() > 170; }
    static bool isSecondaryInk (juce::Colour c) { return c.getGreen() > 60 && c.getGreen() <= 170; }

    ScopedThemeRestore theme;
    zel::zel_default::PresetBox box;
};

TEST_F (PresetBoxTest, AnyReleaseWithAnyButtonClicks)
{
    int calls = 0;
    box.onClick = [&] { ++calls; };

    click (box, { 70.0f, 17.0f });
    click (box, { 70.0f, 17.0f }, { 900.0f, -300.0f }, juce::ModifierKeys::rightButtonModifier);
    click (box, { 70.0f, 17.0f }, { -5.0f, 40.0f }, juce::ModifierKeys::middleButtonModifier);
    EXPECT_EQ (calls, 3);
}

TEST_F (PresetBoxTest, ReleaseWithoutCallbackDoesNothing)
{
    click (box, { 70.0f, 17.0f });
    EXPECT_FALSE (box.onClick);
}

TEST_F (PresetBoxTest, SetNameChangesOnlyTheShownNameAndRepaintsOnlyOnChange)
{
    struct NameListener : juce::ComponentListener
    {
        int changes = 0;
        void componentNameChanged (juce::Component&) override { ++changes; }
    } listener;
    box.addComponentListener (&listener);
    box.juce::Component::setName ("box");
    listener.changes = 0;

    const auto before = widgettest::snapshot (box);
    widgettest::RepaintCount repaints;
    widgettest::recordRepaints (box, repaints);

    box.setName ("Default");
    EXPECT_EQ (repaints.total(), 0);

    box.setName ("Loud Master");
    EXPECT_EQ (repaints.whole, 1);
    box.setName ("Loud Master");
    EXPECT_EQ (repaints.whole, 1);
    box.setName ("loud master");
    EXPECT_EQ (repaints.whole, 2);

    EXPECT_EQ (box.getName(), "box");
    EXPECT_EQ (listener.changes, 0);
    EXPECT_EQ (box.getPresetName(), "loud master");
    box.removeComponentListener (&listener);

    box.setCachedComponentImage (nullptr);
    EXPECT_FALSE (probe::samePixels (before, widgettest::snapshot (box)));
}

// At 150 x 34 the caption starts at 12.5, the name box is (66.5, 0.5, 55, 33) and the mark ends
// at 137.5.
TEST_F (PresetBoxTest, TextsSitInTheirBoxes)
{
    box.setName ("AB");
    const auto image = widgettest::snapshot (box);

    int nameLeft = 150, nameRight = -1, secondaryLeft = 150, secondaryRight = -1;
    for (int y = 2; y < 32; ++y)
        for (int x = 2; x < 148; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (isNameInk (p)) { nameLeft = juce::jmin (nameLeft, x); nameRight = juce::jmax (nameRight, x); }
            if (isSecondaryInk (p)) { secondaryLeft = juce::jmin (secondaryLeft, x); secondaryRight = juce::jmax (secondaryRight, x); }
        }
    EXPECT_GE (nameLeft, 66);
    EXPECT_LE (nameLeft, 69);
    EXPECT_GE (secondaryLeft, 12);
    EXPECT_LE (secondaryLeft, 14);
    EXPECT_LE (secondaryRight, 137);
    EXPECT_GE (secondaryRight, 134);
}

// A name wider than its 55 px box is shortened: no name ink beyond the box, and it ends in dots
// on the baseline (a few pixels high) rather than in a cut letter.
TEST_F (PresetBoxTest, LongNameEndsInAnEllipsisBeforeTheMark)
{
    box.setName ("MASTERING EXTREMELY LOUD");
    const auto image = widgettest::snapshot (box);

    int right = -1;
    for (int y = 2; y < 32; ++y)
        for (int x = 60; x < 148; ++x)
            if (isNameInk (image.getPixelAt (x, y)))
                right = juce::jmax (right, x);
    ASSERT_GE (right, 110);
    EXPECT_LE (right, 121);

    int top = 34, bottom = -1;
    for (int y = 2; y < 32; ++y)
        for (int x = right - 5; x <= right; ++x)
            if (image.getPixelAt (x, y).getGreen() > 100)
            {
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
    EXPECT_LE (bottom - top, 3);
    EXPECT_GT (top, 17);

    // The mark is the same as with a short name.
    box.setName ("AB");
    const auto shortName = widgettest::snapshot (box);
    EXPECT_TRUE (probe::samePixels (image.getClippedImage ({ 122, 0, 28, 34 }).createCopy(),
                                    shortName.getClippedImage ({ 122, 0, 28, 34 }).createCopy()));
}

TEST_F (PresetBoxTest, TinyBoxPaintsWithoutNegativeSizes)
{
    for (const int size : { 0, 1 })
    {
        box.setBounds (0, 0, size, size);
        const auto image = probe::render (4, 4, [&] (juce::Graphics& g) { box.paint (g); });
        EXPECT_LE (probe::inkCount (image, 0), 4) << size;
    }
}
} // namespace
