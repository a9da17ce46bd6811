/*
 * Checks the kit look-and-feel: the colour ids it copies from the light or dark palette and the
 * accent pair, the fonts it hands out, and how it draws button boxes, button text, menu
 * backgrounds and rotary sliders. The tests flip the global theme flag and accents and re-apply
 * them with applyThemeColours, so every fixture holds a ScopedThemeRestore to undo those globals.
 * Drawing tests render into small images through probe::render and compare single pixels with
 * palette colours, or whole images with a reference drawn by the kit's own painters.
 */
#include <gtest/gtest.h>

#include "kit/KnobFace.h"
#include "kit/LookAndFeel.h"
#include "kit/Painters.h"
#include "kit/SharedGfx.h"
#include "kit/Theme.h"
#include "support/ImageProbe.h"
#include "support/ThemeRestore.h"

namespace
{
// Leaves the theme flag and the accent pair as it found them.
class KitLookAndFeelTest : public ::testing::Test
{
protected:
    ScopedThemeRestore theme;
};

struct ColourIdCase
{
    const char* name;
    int id;
    juce::uint32 light, dark;  // with the kit's default accents
    bool followsAccent;        // the value is accent1 (with the given alpha byte)
};
// Lets gtest name a failing row by its name field instead of dumping its bytes.
void PrintTo (const ColourIdCase& row, std::ostream* os) { *os << row.name; }

// The eighteen ids with the kit default accent1 0xFF24C9FF.
const ColourIdCase colourIds[] = {
    { "popupBackground",          juce::PopupMenu::backgroundColourId,            0xFFFFFFFFu, 0xFF0B1018u, false },
    { "popupText",                juce::PopupMenu::textColourId,                  0xFF121826u, 0xFFE9EEF8u, false },
    { "popupHighlightBackground", juce::PopupMenu::highlightedBackgroundColourId, 0x2E24C9FFu, 0x3824C9FFu, true },
    { "popupHighlightText",       juce::PopupMenu::highlightedTextColourId,       0xFF121826u, 0xFFE9EEF8u, false },
    { "popupHeaderText",          juce::PopupMenu::headerTextColourId,            0xFF667085u, 0xFF7C879Au, false },
    { "labelText",                juce::Label::textColourId,                      0xFF121826u, 0xFFE9EEF8u, false },
    { "editorText",               juce::TextEditor::textColourId,                 0xFF121826u, 0xFFE9EEF8u, false },
    { "editorBackground",         juce::TextEditor::backgroundColourId,           0xFFEEF1F7u, 0xFF0B1018u, false },
    { "editorOutline",            juce::TextEditor::outlineColourId,              0xFFD6DCE8u, 0xFF1C2432u, false },
    { "editorFocusedOutline",     juce::TextEditor::focusedOutlineColourId,       0xFF24C9FFu, 0xFF24C9FFu, true },
    { "editorHighlight",          juce::TextEditor::highlightColourId,            0x5924C9FFu, 0x5924C9FFu, true },
    { "caret",                    juce::CaretComponent::caretColourId,            0xFF24C9FFu, 0xFF24C9FFu, true },
    { "buttonTextOff",            juce::TextButton::textColourOffId,              0xFF121826u, 0xFFE9EEF8u, false },
    { "buttonTextOn",             juce::TextButton::textColourOnId,               0xFFFFFFFFu, 0xFFFFFFFFu, false },
    { "sliderTextBoxOutline",     juce::Slider::textBoxOutlineColourId,           0x00000000u, 0x00000000u, false },
    { "alertBackground",          juce::AlertWindow::backgroundColourId,          0xFFFFFFFFu, 0xFF0B1018u, false },
    { "alertText",                juce::AlertWindow::textColourId,                0xFF121826u, 0xFFE9EEF8u, false },
    { "alertOutline",             juce::AlertWindow::outlineColourId,             0xFF24C9FFu, 0xFF24C9FFu, true },
};

// Runs both colour tests once for each row of the table.
class ThemeColourIds : public KitLookAndFeelTest, public ::testing::WithParamInterface<ColourIdCase> {};

// The sequence dark, light, dark shows that applyThemeColours overwrites the ids in both
// directions, not only once at construction.
TEST_P (ThemeColourIds, FollowTheThemeWhenReapplied)
{
    const auto& c = GetParam();

    zel::isLightTheme = false;
    zel::zel_default::LookAndFeel lookAndFeel; // the constructor applies the current theme
    EXPECT_EQ (lookAndFeel.findColour (c.id), juce::Colour (c.dark));

    zel::isLightTheme = true;
    EXPECT_EQ (lookAndFeel.findColour (c.id), juce::Colour (c.dark)); // copied, not looked up live
    zel::applyThemeColours (lookAndFeel);
    EXPECT_EQ (lookAndFeel.findColour (c.id), juce::Colour (c.light));

    zel::isLightTheme = false;
    zel::applyThemeColours (lookAndFeel);
    EXPECT_EQ (lookAndFeel.findColour (c.id), juce::Colour (c.dark));
}

TEST_P (ThemeColourIds, TakeTheNewAccentWithTheSameAlpha)
{
    const auto& c = GetParam();
    // Replaces the shared accent pair; only accent1 appears in these ids. A row that follows the
    // accent keeps its alpha byte, so the dark popupHighlightBackground 0x3824C9FF becomes
    // 0x38FF3D6E.
    zel::getAccentColours() = { juce::Colour (0xFFFF3D6Eu), juce::Colour (0xFF7A5CFFu) };

    for (const bool light : { true, false })
    {
        zel::isLightTheme = light;
        juce::LookAndFeel_V4 lookAndFeel; // any look-and-feel takes the colours
        zel::applyThemeColours (lookAndFeel);

        auto expected = juce::Colour (light ? c.light : c.dark);
        if (c.followsAccent)
            expected = juce::Colour (0xFFFF3D6Eu).withAlpha (expected.getAlpha());
        // The streamed suffix names the theme, so a failure shows which pass broke.
        EXPECT_EQ (lookAndFeel.findColour (c.id), expected) << (light ? "light" : "dark");
    }
}

INSTANTIATE_TEST_SUITE_P (Table, ThemeColourIds, ::testing::ValuesIn (colourIds),
                          [] (const auto& row) { return std::string (row.param.name); });

TEST_F (KitLookAndFeelTest, OtherIdsKeepTheV4DarkScheme)
{
    // Even with the light flag set, ids outside the table keep LookAndFeel_V4's default scheme,
    // which the window background check pins to one value.
    zel::isLightTheme = true;
    zel::zel_default::LookAndFeel kit;
    juce::LookAndFeel_V4 plain;
    for (const int id : { (int) juce::ResizableWindow::backgroundColourId, (int) juce::TextButton::buttonColourId,
                          (int) juce::Slider::thumbColourId, (int) juce::ComboBox::backgroundColourId })
        EXPECT_EQ (kit.findColour (id), plain.findColour (id)) << std::hex << id;
    EXPECT_EQ (kit.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xFF323E44u));
}

struct FontCase
{
    const char* name;
    int height;
    float expectedHeight;
};
void PrintTo (const FontCase& row, std::ostream* os) { *os << row.name; }

class ButtonFont : public KitLookAndFeelTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P (ButtonFont, IsBoldAtAThirdOfTheHeightWithinTenToThirteen)
{
    zel::zel_default::LookAndFeel lookAndFeel;
    juce::TextButton button ("SAVE");
    // The table expects 0.32 of the height clamped to 10…13: 20 → 6.4 → 10, 35 → 11.2, 60 → 19.2 →
    // 13, and 0 → 10; in every row the typeface is SharedGfx's bold one.
    const auto font = lookAndFeel.getTextButtonFont (button, GetParam().height);
    EXPECT_FLOAT_EQ (font.getHeight(), GetParam().expectedHeight);
    EXPECT_EQ (font.getTypefacePtr(), zel::SharedGfx::getInstance()->boldTypeface);
}

INSTANTIATE_TEST_SUITE_P (Table, ButtonFont, ::testing::Values (
    FontCase { "h20", 20, 10.0f }, FontCase { "h35", 35, 11.2f }, FontCase { "h60", 60, 13.0f },
    FontCase { "h0", 0, 10.0f }),
    [] (const auto& row) { return std::string (row.param.name); });

class LabelFont : public KitLookAndFeelTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P (LabelFont, IsMediumAtSixTenthsOfTheHeightWithinTenToFourteen)
{
    zel::zel_default::LookAndFeel lookAndFeel;
    juce::Label label;
    label.setSize (100, GetParam().height);
    // The height comes from the label's own size: 0.6 × height clamped to 10…14, so 12 → 7.2 → 10,
    // 19 → 11.4, 20 → 12 and 30 → 18 → 14, in the medium typeface.
    const auto font = lookAndFeel.getLabelFont (label);
    EXPECT_FLOAT_EQ (font.getHeight(), GetParam().expectedHeight);
    EXPECT_EQ (font.getTypefacePtr(), zel::SharedGfx::getInstance()->mediumTypeface);
}

INSTANTIATE_TEST_SUITE_P (Table, LabelFont, ::testing::Values (
    FontCase { "h12", 12, 10.0f }, FontCase { "h20", 20, 12.0f }, FontCase { "h30", 30, 14.0f },
    FontCase { "h19", 19, 11.4f }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST_F (KitLookAndFeelTest, MenuFontAndTypefaceLookup)
{
    zel::zel_default::LookAndFeel lookAndFeel;
    // getInstance returns the one shared SharedGfx, so the typeface pointers can be compared for
    // identity.
    auto* gfx = zel::SharedGfx::getInstance();

    const auto menu = lookAndFeel.getPopupMenuFont();
    EXPECT_FLOAT_EQ (menu.getHeight(), 14.0f);
    EXPECT_EQ (menu.getTypefacePtr(), gfx->regularTypeface);

    // The lookup goes by the bold flag alone: bold and bold-italic both give the bold typeface,
    // plain gives the regular one, and so does a kit font built with second argument 1.
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (12.0f, juce::Font::bold)), gfx->boldTypeface);
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (12.0f, juce::Font::bold | juce::Font::italic)), gfx->boldTypeface);
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (12.0f, juce::Font::plain)), gfx->regularTypeface);
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (zel::getKitFont (12.0f, 1)), gfx->regularTypeface);
}

// An 80 x 30 text button: the box is (1, 1, 78, 28) with corner 10 and a 1-px outline on its edge.
class ButtonBackground : public KitLookAndFeelTest, public ::testing::WithParamInterface<bool>
{
protected:
    // Draws only the background into an 80 × 30 image; the colour argument defaults to red so a
    // test can show it is ignored.
    juce::Image draw (bool highlighted, bool down, juce::Colour background = juce::Colours::red)
    {
        return probe::render (80, 30, [&] (juce::Graphics& g)
        {
            lookAndFeel.drawButtonBackground (g, button, background, highlighted, down);
        });
    }

    void SetUp() override
    {
        // The look-and-feel member was built before SetUp under whatever flag was current, so the
        // theme is re-applied here for this parameter.
        zel::isLightTheme = GetParam();
        zel::applyThemeColours (lookAndFeel);
        button.setSize (80, 30);
    }

    zel::zel_default::LookAndFeel lookAndFeel;
    juce::TextButton button { "SAVE" };
};

TEST_P (ButtonBackground, NormalBoxIsControlBackgroundWithOutline)
{
    const auto& p = zel::getPalette();
    const auto image = draw (false, false);

    // Centre, near the left edge and near the top are all plain fill, with no gradient or inset.
    EXPECT_EQ (image.getPixelAt (40, 15), p.controlBackground);
    EXPECT_EQ (image.getPixelAt (2, 15), p.controlBackground);
    EXPECT_EQ (image.getPixelAt (40, 2), p.controlBackground);
    // The outline is centred on the box edge at x = 1: half of column 0 ...
    const auto edge = image.getPixelAt (0, 15);
    EXPECT_NEAR (edge.getAlpha(), 128, 2);
    // Forcing alpha to 255 compares only the colour of the half-covered pixel with the outline.
    EXPECT_TRUE (probe::near (edge.withAlpha ((juce::uint8) 255), p.outline, 2));
    // ... and half of the right-most column, which the fill does not reach.
    EXPECT_NEAR (image.getPixelAt (79, 15).getAlpha(), 128, 2);
    // The same half coverage on row 0 shows the outline runs along the top edge too.
    EXPECT_NEAR (image.getPixelAt (40, 0).getAlpha(), 128, 2);
    // Corner 10: the box's corner pixel is cut away.
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (77, 27).getAlpha(), 0);
}

TEST_P (ButtonBackground, HoverTintsTowardAccentAndOutlinesInAccent)
{
    const auto& p = zel::getPalette();
    const auto accent1 = zel::getAccentColours().accent1;
    const auto image = draw (true, false);

    // The hover fill is 8 % of the way from controlBackground to accent1; the second check makes
    // sure the tint is visible in both themes.
    EXPECT_EQ (image.getPixelAt (40, 15), p.controlBackground.interpolatedWith (accent1, 0.08f));
    EXPECT_NE (image.getPixelAt (40, 15), p.controlBackground);

    // Column 0 holds only the outer half of the outline: accent1 at 153 x 1/2 coverage.
    const auto edge = image.getPixelAt (0, 15);
    EXPECT_NEAR (edge.getAlpha(), 77, 2);
    EXPECT_TRUE (probe::near (edge.withAlpha ((juce::uint8) 255), accent1, 3));
}

TEST_P (ButtonBackground, PressingAndTheButtonColourChangeNothing)
{
    // Pressed draws like released, and the colour passed in is ignored: green and pressed matches
    // red and released.
    EXPECT_TRUE (probe::samePixels (draw (true, true), draw (true, false)));
    EXPECT_TRUE (probe::samePixels (draw (false, true, juce::Colours::green), draw (false, false)));
}

TEST_P (ButtonBackground, TextIsTrackedBoldCentredInPrimaryColourInEveryState)
{
    const auto reference = probe::render (80, 30, [] (juce::Graphics& g)
    {
        g.setColour (zel::getPalette().textPrimary);
        // Size 10 matches what getTextButtonFont gives a 30-px button, 0.32 × 30 = 9.6 clamped up
        // to 10; spacing 2.2 and flags 36 must match what drawButtonText passes.
        zel::drawTrackedText (g, "SAVE", { 0, 0, 80, 30 }, zel::getKitFont (10.0f, 2), 2.2f, 36);
    });
    // Guards the comparison, since two blank images would also pass the loop below.
    ASSERT_GT (probe::inkCount (reference, 128), 20);

    for (const bool highlighted : { false, true })
        for (const bool down : { false, true })
            EXPECT_TRUE (probe::samePixels (probe::render (80, 30, [&] (juce::Graphics& g)
            {
                lookAndFeel.drawButtonText (g, button, highlighted, down);
            }), reference));
}

INSTANTIATE_TEST_SUITE_P (Theme, ButtonBackground, ::testing::Values (true, false),
                          [] (const auto& row) { return std::string (row.param ? "light" : "dark"); });

TEST_F (KitLookAndFeelTest, ButtonTextUsesAnOverriddenButtonFont)
{
    // The override is picked up, so drawButtonText asks the virtual getTextButtonFont for its font
    // rather than building one itself.
    struct BigButtons : zel::zel_default::LookAndFeel
    {
        juce::Font getTextButtonFont (juce::TextButton&, int) override { return zel::getKitFont (24.0f, 0); }
    } lookAndFeel;
    juce::TextButton button ("GO");
    button.setSize (120, 40);

    const auto drawn = probe::render (120, 40, [&] (juce::Graphics& g) { lookAndFeel.drawButtonText (g, button, false, false); });
    const auto expected = probe::render (120, 40, [] (juce::Graphics& g)
    {
        g.setColour (zel::getPalette().textPrimary);
        zel::drawTrackedText (g, "GO", { 0, 0, 120, 40 }, zel::getKitFont (24.0f, 0), 2.2f, 36);
    });
    EXPECT_TRUE (probe::samePixels (drawn, expected));
}

class MenuBackground : public KitLookAndFeelTest, public ::testing::WithParamInterface<bool> {};

// A 200 x 120 menu: filled with the look-and-feel's own menu colour, a 1-px accent1 border at
// alpha 128 just inside its outer edge.
TEST_P (MenuBackground, FillsAndOutlinesInAccent)
{
    // The look-and-feel is built after the flag and accent are set, since its constructor applies
    // them.
    zel::isLightTheme = GetParam();
    zel::getAccentColours().accent1 = juce::Colour (0xFFFF3D6Eu);
    zel::zel_default::LookAndFeel lookAndFeel;

    const auto draw = [&lookAndFeel]
    {
        return probe::render (200, 120, [&] (juce::Graphics& g) { lookAndFeel.drawPopupMenuBackground (g, 200, 120); });
    };

    auto image = draw();
    // The default fill per theme matches the popupBackground row of the colour table; the border
    // is accent1 at alpha 128 composited over that fill.
    const auto background = juce::Colour (GetParam() ? 0xFFFFFFFFu : 0xFF0B1018u);
    const auto border = background.overlaidWith (juce::Colour (0xFFFF3D6Eu).withAlpha ((juce::uint8) 128));

    EXPECT_EQ (image.getPixelAt (100, 60), background);
    // (1, 1) and (198, 118) are already fill, so the border is exactly one pixel wide, corners (0,
    // 0) and (199, 119) included.
    EXPECT_EQ (image.getPixelAt (1, 1), background);
    EXPECT_EQ (image.getPixelAt (198, 118), background);
    for (const auto& pt : { juce::Point<int> (0, 60), juce::Point<int> (199, 60), juce::Point<int> (100, 0),
                            juce::Point<int> (100, 119), juce::Point<int> (0, 0), juce::Point<int> (199, 119) })
        EXPECT_TRUE (probe::near (image.getPixelAt (pt.x, pt.y), border, 1)) << pt.toString();

    // The fill is the look-and-feel's table entry, so a colour set on it shows.
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xFF204060u));
    image = draw();
    EXPECT_EQ (image.getPixelAt (100, 60), juce::Colour (0xFF204060u));
}

INSTANTIATE_TEST_SUITE_P (Theme, MenuBackground, ::testing::Values (true, false),
                          [] (const auto& row) { return std::string (row.param ? "light" : "dark"); });

TEST_F (KitLookAndFeelTest, RotarySliderDrawsTheKnobFaceWhateverItsAngles)
{
    zel::zel_default::LookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    // Angles 0 to 3 differ from the knob's own; the expected face is drawn from the proportion 0.3
    // alone, so the angles passed to drawRotarySlider do not change it.
    slider.setRotaryParameters (0.0f, 3.0f, true);
    slider.setSize (82, 82);

    for (const bool enabled : { true, false })
    {
        slider.setEnabled (enabled);
        const auto drawn = probe::render (100, 100, [&] (juce::Graphics& g)
        {
            lookAndFeel.drawRotarySlider (g, 9, 7, 82, 82, 0.3f, 0.0f, 3.0f, slider);
        });
        const auto expected = probe::render (100, 100, [&] (juce::Graphics& g)
        {
            // The face's enabled argument follows slider.isEnabled(), so the disabled pass checks
            // that this state is forwarded.
            zel::drawKnobFace (g, { 9.0f, 7.0f, 82.0f, 82.0f }, 0.3f, false, enabled);
        });
        EXPECT_TRUE (probe::samePixels (drawn, expected)) << (enabled ? "enabled" : "disabled");
    }
}
} // namespace
