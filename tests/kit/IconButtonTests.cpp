#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "kit/IconButton.h"
#include "kit/Theme.h"
#include "support/ImageProbe.h"
#include "support/MouseEvents.h"
#include "support/ThemeRestore.h"

#include <ostream>

namespace
{
using mouse::click;
using juce::ModifierKeys;

struct ReleaseCase
{
    const char* name;
    float x, y;
    int button;
    bool clicks;
};
void PrintTo (const ReleaseCase& row, std::ostream* os) { *os << row.name; }

class IconButtonRelease : public ::testing::TestWithParam<ReleaseCase> {};

// Pressed in the middle of a 34 x 34 button, released at the row's position.
TEST_P (IconButtonRelease, ClicksOnlyInside)
{
    const auto& c = GetParam();
    zel::zel_default::IconButton button (zel::zel_default::IconButton::nextIcon);
    button.setBounds (0, 0, 34, 34);
    int calls = 0;
    button.onClick = [&] { ++calls; };

    click (button, { 17.0f, 17.0f }, { c.x, c.y }, ModifierKeys (c.button));
    EXPECT_EQ (calls, c.clicks ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P (Table, IconButtonRelease, ::testing::Values (
    ReleaseCase { "middle",            17.0f, 17.0f, ModifierKeys::leftButtonModifier,   true },
    ReleaseCase { "topLeftPixel",       0.0f,  0.0f, ModifierKeys::leftButtonModifier,   true },
    ReleaseCase { "lastPixel",         33.0f, 33.0f, ModifierKeys::leftButtonModifier,   true },
    ReleaseCase { "rightButtonInside", 10.0f, 20.0f, ModifierKeys::rightButtonModifier,  true },
    ReleaseCase { "middleButtonInside", 10.0f, 20.0f, ModifierKeys::middleButtonModifier, true },
    ReleaseCase { "rightEdge",         34.0f, 17.0f, ModifierKeys::leftButtonModifier,   false },
    ReleaseCase { "bottomEdge",        17.0f, 34.0f, ModifierKeys::leftButtonModifier,   false },
    ReleaseCase { "leftOfIt",          -1.0f, 17.0f, ModifierKeys::leftButtonModifier,   false },
    ReleaseCase { "farAway",          300.0f, -80.0f, ModifierKeys::rightButtonModifier, false }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (IconButton, ReleaseWithoutCallbackDoesNothing)
{
    zel::zel_default::IconButton button (zel::zel_default::IconButton::gearIcon);
    button.setBounds (0, 0, 34, 34);
    click (button, { 17.0f, 17.0f });
    EXPECT_FALSE (button.onClick);
}

// The icons on a 34 x 34 dark button, centred on (17, 17): the chevrons' tips point away from
// their open side, the gear has a hole in the middle and teeth at radius 8.
TEST (IconButton, DrawsItsIconAroundTheCentre)
{
    const ScopedThemeRestore theme;
    zel::isLightTheme = false;
    const auto icon = juce::Colour (0xFFC9D1DFu);
    const auto background = juce::Colour (0xFF0B1018u);

    const auto paintIcon = [] (int which, int size = 34)
    {
        zel::zel_default::IconButton button (which);
        button.setBounds (0, 0, size, size);
        return widgettest::snapshot (button);
    };

    const auto previous = paintIcon (0);
    const auto next = paintIcon (1);
    EXPECT_TRUE (probe::near (previous.getPixelAt (14, 17), icon, 40));   // tip at x 14.5
    EXPECT_TRUE (probe::near (previous.getPixelAt (19, 17), background, 10));
    EXPECT_TRUE (probe::near (next.getPixelAt (19, 17), icon, 40));       // tip at x 19.5
    EXPECT_TRUE (probe::near (next.getPixelAt (14, 17), background, 10));
    EXPECT_TRUE (probe::samePixels (next, paintIcon (7)));

    const auto gear = paintIcon (2);
    EXPECT_EQ (gear.getPixelAt (17, 17), background);  // the hole
    EXPECT_EQ (gear.getPixelAt (17, 13), icon);        // the ring from radius 2.8 to the valleys at 6.2
    EXPECT_EQ (gear.getPixelAt (17, 11), icon);
    EXPECT_EQ (gear.getPixelAt (17, 10), icon);        // the top tooth, flat top at y 17 - 8 cos 0.17 = 9.12
    EXPECT_EQ (gear.getPixelAt (17, 8), background);

    // On a bigger button the icon keeps its size and stays centred.
    const auto bigGear = paintIcon (2, 60);
    EXPECT_EQ (bigGear.getPixelAt (30, 30), background);
    EXPECT_EQ (bigGear.getPixelAt (30, 25), icon);
    EXPECT_EQ (bigGear.getPixelAt (30, 20), background);

    // Frame: controlBackground fill, outline in the palette colour.
    EXPECT_EQ (gear.getPixelAt (5, 17), background);
    EXPECT_TRUE (probe::near (gear.getPixelAt (0, 17), juce::Colour (0xFF1C2432u), 2));
}
} // namespace
