#include "editor/LimitContent.h"
#include "engine/LimitProcessor.h"
#include "kit/Theme.h"
#include "support/TempHome.h"
#include "support/ThemeRestore.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace
{
// The content's own painting (no children) at its 1100 x 700 design size.
struct PaintFixture
{
    PaintFixture() : content (processor, [] {}) {}

    juce::Image paint (bool light)
    {
        zel::isLightTheme = light;
        juce::Image image (juce::Image::ARGB, 1100, 700, true);
        juce::Graphics g (image);
        content.paint (g);
        return image;
    }

    ScopedThemeRestore theme;
    ScopedTempHome home;
    LimitProcessor processor;
    LimitContent content;
};

// Pixels of text ink: clearly darker than the light theme's backgrounds, or clearly brighter
// than the dark theme's.
int countInk (const juce::Image& image, juce::Rectangle<int> area, bool light)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const float b = image.getPixelAt (x, y).getBrightness();
            n += (light ? b < 0.75f : b > 0.3f) ? 1 : 0;
        }
    return n;
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y) == colour ? 1 : 0;
    return n;
}

struct ReadoutColourCase { const char* name; bool light; float gainReductionDb; juce::uint32 red; bool reducing; };
void PrintTo (const ReadoutColourCase& row, std::ostream* os) { *os << row.name; }
class GainReductionReadoutColour : public ::testing::TestWithParam<ReadoutColourCase> {};

TEST_P (GainReductionReadoutColour, IsTheThemeRedOnlyAbove005dB)
{
    const auto& c = GetParam();
    PaintFixture f;
    f.content.gainReductionDb = c.gainReductionDb;
    const auto image = f.paint (c.light);
    const juce::Rectangle<int> readout { 860, 128, 200, 26 };
    const int red = countPixels (image, readout, juce::Colour (c.red));
    const int primary = countPixels (image, readout, zel::getPalette().textPrimary);
    if (c.reducing)
    {
        EXPECT_GT (red, 30);
        EXPECT_EQ (primary, 0);
    }
    else
    {
        EXPECT_EQ (red, 0);
        EXPECT_GT (primary, 30);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, GainReductionReadoutColour, ::testing::Values (
    ReadoutColourCase { "darkReducing",  false, 3.24f, 0xFFFF6B8B, true },
    ReadoutColourCase { "lightReducing", true,  0.06f, 0xFFE0567A, true },
    ReadoutColourCase { "darkIdle",      false, 0.05f, 0xFFFF6B8B, false },
    ReadoutColourCase { "lightIdle",     true,  0.0f,  0xFFE0567A, false }),
    [] (const auto& row) { return std::string (row.param.name); });

// Estimated alpha of accent1 over the window background at (132, 40), 40 px below the first
// glow's centre (0.12 W, 0) and clear of the cards' shadows, from the green channel, where the
// two colours differ most.
float firstGlowAlphaAt132x40 (bool light)
{
    PaintFixture f;
    const auto image = f.paint (light);
    const auto bg = zel::getPalette().windowBackground;
    const auto accent = zel::getAccentColours().accent1;
    const auto out = image.getPixelAt (132, 40);
    return ((float) out.getGreen() - (float) bg.getGreen()) / ((float) accent.getGreen() - (float) bg.getGreen());
}

TEST (ContentPaint, FirstGlowIsStrongerInTheLightTheme)
{
    const float falloff = 1.0f - 40.0f / std::hypot (700.0f, 120.0f);
    EXPECT_NEAR (firstGlowAlphaAt132x40 (true), 41.0f / 255.0f * falloff, 0.02f);
    EXPECT_NEAR (firstGlowAlphaAt132x40 (false), 33.0f / 255.0f * falloff, 0.025f);
}

TEST (ContentPaint, FooterRuleCardsAndHelpTextSitInPlace)
{
    for (bool light : { false, true })
    {
        PaintFixture f;
        const auto image = f.paint (light);
        const auto& palette = zel::getPalette();
        EXPECT_EQ (image.getPixelAt (500, 664), palette.outline);
        EXPECT_EQ (image.getPixelAt (850, 518), palette.controlBackground);    // LUFS card below its value
        EXPECT_EQ (image.getPixelAt (1000, 518), palette.controlBackground);   // OUT PEAK card
        EXPECT_GT (countInk (image, { 780, 536, 280, 44 }, light), 100);   // help text
        EXPECT_EQ (countInk (image, { 780, 582, 280, 12 }, light), 0);     // between help and hint
        EXPECT_GT (countInk (image, { 26, 665, 300, 35 }, light), 50);     // footer, left
        EXPECT_EQ (countInk (image, { 26, 620, 300, 20 }, light), 0);
    }
}
} // namespace

namespace
{
TEST (ContentPaint, ThemeFlipShowsTheOtherPaletteAtTheNextPaint)
{
    PaintFixture f;
    const auto dark = f.paint (false);
    const auto darkOutline = zel::getPalette().outline;
    const auto light = f.paint (true);
    const auto lightOutline = zel::getPalette().outline;
    ASSERT_NE (darkOutline, lightOutline);
    EXPECT_EQ (dark.getPixelAt (500, 664), darkOutline);
    EXPECT_EQ (light.getPixelAt (500, 664), lightOutline);
    EXPECT_EQ (f.paint (false).getPixelAt (500, 664), darkOutline);
}

TEST (ContentPaint, ScaledPaintMatchesTheDesignPaintAtTheSamePlaces)
{
    // The editor draws the content under a uniform scale; at 1.6 (1760 px wide) the footer rule
    // row 664 lands on device rows 1062..1064 and must keep its colour.
    PaintFixture f;
    zel::isLightTheme = true;
    juce::Image image (juce::Image::ARGB, 1760, 1120, true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (1.6f));
        f.content.paint (g);
    }
    EXPECT_EQ (image.getPixelAt (800, 1063), zel::getPalette().outline);
    EXPECT_EQ (image.getPixelAt (1400, 829), zel::getPalette().controlBackground);   // (875, 518) in the LUFS card
}
} // namespace
