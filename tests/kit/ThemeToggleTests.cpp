/*
 * Drives a 62 by 34 ThemeToggle with synthetic clicks. It checks that each release flips
 * zel::isLightTheme, rewrites theme.txt and only then calls onChange, and that painting lights the
 * half belonging to the current theme. Each test starts dark with its own temporary home and
 * restores the theme afterwards.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "kit/Theme.h"
#include "kit/ThemeToggle.h"
#include "support/ImageProbe.h"
#include "support/MouseEvents.h"
#include "support/TempHome.h"
#include "support/ThemeRestore.h"

namespace
{
using mouse::click;

class ThemeToggleTest : public ::testing::Test
{
protected:
    ThemeToggleTest()
    {
        // Forced dark, so the first click always goes to light whatever the flag held before.
        zel::isLightTheme = false;
        toggle.setBounds (0, 0, 62, 34);
    }

    juce::File themeFile() const { return home.kitSettingsFolder().getChildFile ("theme.txt"); }
    std::string themeFileBytes() const { return ScopedTempHome::textOf (themeFile()); }

    ScopedTempHome home;
    ScopedThemeRestore theme;
    zel::zel_default::ThemeToggle toggle;
};

TEST_F (ThemeToggleTest, EachReleaseFlipsTheThemeAndRewritesTheFileBeforeOnChange)
{
    std::vector<std::pair<bool, std::string>> seenByOnChange;
    // Recording the flag and the file bytes at call time shows that both were already updated when
    // onChange ran.
    toggle.onChange = [&] { seenByOnChange.emplace_back (zel::isLightTheme.load(), themeFileBytes()); };

    click (toggle, { 20.0f, 17.0f });
    EXPECT_TRUE (zel::isLightTheme.load());
    EXPECT_EQ (themeFileBytes(), "light");

    click (toggle, { 20.0f, 17.0f });
    EXPECT_FALSE (zel::isLightTheme.load());
    EXPECT_EQ (themeFileBytes(), "dark");

    const std::vector<std::pair<bool, std::string>> expected { { true, "light" }, { false, "dark" } };
    EXPECT_EQ (seenByOnChange, expected);
}

TEST_F (ThemeToggleTest, ReleaseOutsideOrWithAnyButtonFlipsToo)
{
    int calls = 0;
    toggle.onChange = [&] { ++calls; };

    // The release lands at (400, 300), far outside the 62 by 34 bounds, and the next click uses
    // the right button; both still flip.
    click (toggle, { 20.0f, 17.0f }, { 400.0f, 300.0f });
    EXPECT_TRUE (zel::isLightTheme.load());
    click (toggle, { 20.0f, 17.0f }, { 20.0f, 17.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (zel::isLightTheme.load());
    EXPECT_EQ (calls, 2);
}

TEST_F (ThemeToggleTest, WithoutOnChangeTheFlagAndFileChangeAndNothingRepaints)
{
    widgettest::RepaintCount repaints;
    widgettest::recordRepaints (toggle, repaints);

    click (toggle, { 20.0f, 17.0f });
    EXPECT_TRUE (zel::isLightTheme.load());
    EXPECT_EQ (themeFileBytes(), "light");
    // With onChange unset, the click changes the flag and the file but requests no repaint.
    EXPECT_EQ (repaints.total(), 0);
}

// At 62 x 34: left half (4.5, 3.5, 25.5, 27) with the moon at (17.25, 17), right half
// (32, 3.5, 25.5, 27) with the sun at (44.75, 17). The theme's half carries the accent gradient.
TEST_F (ThemeToggleTest, TheCurrentThemesHalfIsLitWithAWhiteIcon)
{
    // Accent pixels are opaque, strongly blue and not too green, so the thresholds accept any
    // point along the gradient rather than one colour.
    const auto isAccent = [] (juce::Colour c) { return c.getBlue() > 240 && c.getGreen() < 210 && c.getAlpha() == 255; };

    const auto dark = widgettest::snapshot (toggle);
    EXPECT_TRUE (isAccent (dark.getPixelAt (7, 28)));                        // lit left half, away from the moon
    EXPECT_EQ (dark.getPixelAt (40, 28), juce::Colour (0xFF0B1018u));        // unlit right half
    EXPECT_EQ (dark.getPixelAt (13, 19), juce::Colour (0xFFFFFFFFu));        // the crescent's lower left body
    EXPECT_TRUE (isAccent (dark.getPixelAt (20, 14)));                       // cut out towards the upper right
    EXPECT_TRUE (probe::near (dark.getPixelAt (44, 17), juce::Colour (0xFF6B7487u), 2)); // grey sun disc
    EXPECT_TRUE (probe::near (dark.getPixelAt (44, 11), juce::Colour (0xFF6B7487u), 90)); // top ray, y 9.8..11.8

    // Only the flag changes; the snapshot paints afresh, so the light layout is read from the same
    // component without a click.
    zel::isLightTheme = true;
    const auto light = widgettest::snapshot (toggle);
    EXPECT_TRUE (isAccent (light.getPixelAt (54, 28)));
    EXPECT_EQ (light.getPixelAt (7, 28), juce::Colour (0xFFEEF1F7u));
    EXPECT_EQ (light.getPixelAt (13, 19), juce::Colour (0xFF8A93A6u));
    EXPECT_EQ (light.getPixelAt (44, 17), juce::Colour (0xFFFFFFFFu));
    // Column 0 is the component's edge, where only the outline colour is expected, within 2 per
    // channel.
    EXPECT_TRUE (probe::near (light.getPixelAt (0, 17), juce::Colour (0xFFD6DCE8u), 2)) << "outline";
}
} // namespace
