/*
 * Checks the kit's text and card painters by rendering them into images and measuring the ink.
 * drawTrackedText draws text with extra spacing between code points, returns the drawn width,
 * places the run by the horizontal part of its flags on a baseline centred in the box, and takes
 * glyphs the kit typeface lacks from the system sans-serif; measureTextWidth and createTextPath
 * supply the untracked width and outline the tests compare against. drawCard is checked per theme
 * for its offset shadow, gradient body, outline and highlight line.
 */
#include <gtest/gtest.h>

#include "kit/Painters.h"
#include "kit/SharedGfx.h"
#include "kit/Theme.h"
#include "support/ImageProbe.h"
#include "support/ThemeRestore.h"

namespace
{
// Every drawTracked image is 300 × 100 and drawn in opaque red, so any fully opaque pixel can be
// checked against red.
constexpr int imageW = 300, imageH = 100;
const auto red = juce::Colour (0xFFFF0000u);

// Renders one drawTrackedText call and, when width is non-null, passes out the width it returns.
juce::Image drawTracked (const juce::String& text, juce::Rectangle<float> box, const juce::Font& font,
                         float spacing, int flags, float* width = nullptr)
{
    return probe::render (imageW, imageH, [&] (juce::Graphics& g)
    {
        g.setColour (red);
        const auto w = zel::drawTrackedText (g, text, box, font, spacing, flags);
        if (width != nullptr)
            *width = w;
    });
}

TEST (TrackedText, EmptyTextDrawsNothingAndIsZeroWide)
{
    float width = -1.0f;
    // Code points minus one would be −1 here, yet the width must be exactly 0, not −3.
    const auto image = drawTracked ({}, { 0, 0, 300, 100 }, zel::getKitFont (20.0f, 2), 3.0f, 36, &width);
    EXPECT_EQ (width, 0.0f);
    EXPECT_EQ (probe::inkCount (image), 0);
}

struct WidthCase
{
    const char* name;
    const char* text; // UTF-8
    float spacing;
    int gaps;         // code points minus one
};
void PrintTo (const WidthCase& row, std::ostream* os) { *os << row.name; }

class TrackedTextWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P (TrackedTextWidth, IsTextWidthPlusSpacingBetweenCodePoints)
{
    const auto& c = GetParam();
    const auto font = zel::getKitFont (18.0f, 1);
    const auto text = juce::String::fromUTF8 (c.text);

    float width = 0.0f;
    drawTracked (text, { 0, 0, 300, 100 }, font, c.spacing, 33, &width);
    // Spacing goes only between code points: "GAIN" at 2 adds 3 × 2 = 6, a blank counts like any
    // character, three code points written in five UTF-8 bytes still give 2 gaps, and spacing −1
    // narrows "LUFS" by 3.
    EXPECT_FLOAT_EQ (width, zel::measureTextWidth (font, text) + (float) c.gaps * c.spacing);
}

INSTANTIATE_TEST_SUITE_P (Table, TrackedTextWidth, ::testing::Values (
    WidthCase { "oneCharacterNoSpacing", "A",                   7.0f, 0 },
    WidthCase { "fourCharactersSpacing2", "GAIN",               2.0f, 3 },
    WidthCase { "blanksCount",           "A B",                 2.0f, 2 },
    WidthCase { "codePointsNotBytes",    "\xe2\x88\x92" "12",   1.5f, 2 },
    WidthCase { "negativeSpacing",       "LUFS",               -1.0f, 3 }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (TrackedText, MeasureIsTheGlyphBoxUnionIncludingBlanks)
{
    const auto font = zel::getKitFont (20.0f, 0);
    // A trailing blank adds its advance, two A's measure twice one A within 0.01, and empty text
    // measures 0.
    EXPECT_GT (zel::measureTextWidth (font, "A "), zel::measureTextWidth (font, "A"));
    EXPECT_NEAR (zel::measureTextWidth (font, "AA"), 2.0f * zel::measureTextWidth (font, "A"), 0.01f);
    EXPECT_FLOAT_EQ (zel::measureTextWidth (font, {}), 0.0f);
}

struct PlacementCase
{
    const char* name;
    int flags;
    juce::Rectangle<float> box;
    enum { left, centre, right } expected;
};
void PrintTo (const PlacementCase& row, std::ostream* os) { *os << row.name; }

class TrackedTextPlacement : public ::testing::TestWithParam<PlacementCase> {};

// "HIH" in red, spacing 6: the ink must sit where the glyph outlines of the untracked text, moved
// to the start x and spread by the spacing, put it; the H's rest on the baseline.
TEST_P (TrackedTextPlacement, PutsTheInkWhereTheFlagsSay)
{
    const auto& c = GetParam();
    const auto font = zel::getKitFont (30.0f, 2);
    const juce::String text ("HIH");
    const float spacing = 6.0f;

    const auto textWidth = zel::measureTextWidth (font, text);
    // Three letters give two gaps, so drawnWidth = textWidth + 12.
    const auto drawnWidth = textWidth + 2.0f * spacing;
    const auto outline = zel::createTextPath (font, text, 0.0f, 0.0f).getBounds();

    // For the box (60, 20, 180, 50) centred, centreX is 150 and startX = 150 − drawnWidth / 2;
    // right-aligned it is 240 − drawnWidth, left-aligned 60.
    const auto startX = c.expected == PlacementCase::left ? c.box.getX()
                      : c.expected == PlacementCase::right ? c.box.getRight() - drawnWidth
                      : c.box.getCentreX() - drawnWidth / 2.0f;
    // Centres ascent and descent about the box's middle: for that box the baseline is 45 + (ascent
    // − descent) / 2.
    const auto baseline = c.box.getCentreY() + (font.getAscent() - font.getDescent()) / 2.0f;

    const auto ink = probe::inkBounds (drawTracked (text, c.box, font, spacing, c.flags), 127);
    ASSERT_FALSE (ink.isEmpty());
    // Ink edges come from the untracked outline shifted to startX; the right edge also moves by
    // the two gaps, and the flat-bottomed H's put the ink bottom on the baseline.
    EXPECT_NEAR ((float) ink.getX(), startX + outline.getX(), 1.0f);
    EXPECT_NEAR ((float) ink.getRight(), startX + 2.0f * spacing + outline.getRight(), 1.0f);
    EXPECT_NEAR ((float) ink.getBottom(), baseline, 1.0f);
    EXPECT_NEAR ((float) ink.getY(), baseline + outline.getY(), 1.0f);
}

// The rows with other flags show that only the horizontal part counts: a top or bottom flag leaves
// the run on the centred baseline, and a run centred in a 20-px box overflows both its sides.
INSTANTIATE_TEST_SUITE_P (Table, TrackedTextPlacement, ::testing::Values (
    PlacementCase { "centred36",          36, { 60, 20, 180, 50 }, PlacementCase::centre },
    PlacementCase { "right34",            34, { 60, 20, 180, 50 }, PlacementCase::right },
    PlacementCase { "left33",             33, { 60, 20, 180, 50 }, PlacementCase::left },
    PlacementCase { "centredAndRight6",    6, { 60, 20, 180, 50 }, PlacementCase::centre },
    PlacementCase { "topFlagIgnored9",     9, { 40, 10, 150, 80 }, PlacementCase::left },
    PlacementCase { "bottomRightFlag18",  18, { 40, 10, 150, 30 }, PlacementCase::right },
    PlacementCase { "overflowsNarrowBox", 36, { 140, 30, 20, 40 }, PlacementCase::centre }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (TrackedText, DrawsInTheCurrentColourWithoutClipping)
{
    const auto font = zel::getKitFont (30.0f, 2);
    const juce::Rectangle<float> box (140, 30, 20, 40);
    const auto image = drawTracked ("WIDE TEXT", box, font, 2.0f, 36);

    const auto ink = probe::inkBounds (image, 127);
    // The 20-px box is narrower than the text, yet ink reaches past both its sides, so nothing
    // clips to the box.
    EXPECT_LT (ink.getX(), 140);
    EXPECT_GT (ink.getRight(), 160);

    int solid = 0;
    for (int y = 0; y < imageH; ++y)
        for (int x = 0; x < imageW; ++x)
            if (const auto p = image.getPixelAt (x, y); p.getAlpha() == 255)
            {
                ++solid;
                EXPECT_EQ (p, red);
            }
    EXPECT_GT (solid, 50);
}

TEST (TextPath, StartsAtThePenOnTheBaseline)
{
    const auto font = zel::getKitFont (40.0f, 2);
    // createTextPath takes the pen position as start x and baseline y, so moving it translates the
    // bounds by the same amounts.
    const auto atOrigin = zel::createTextPath (font, "HI", 0.0f, 0.0f).getBounds();
    const auto moved = zel::createTextPath (font, "HI", 25.0f, 60.0f).getBounds();

    EXPECT_NEAR (atOrigin.getBottom(), 0.0f, 0.01f); // flat-bottomed capitals sit on the baseline
    EXPECT_LT (atOrigin.getY(), -20.0f);
    EXPECT_NEAR (moved.getX(), atOrigin.getX() + 25.0f, 0.01f);
    EXPECT_NEAR (moved.getBottom(), 60.0f, 0.01f);
    EXPECT_NEAR (moved.getRight(), atOrigin.getRight() + 25.0f, 0.01f);
    // The outline's right edge does not pass the measured width.
    EXPECT_LT (atOrigin.getRight(), zel::measureTextWidth (font, "HI") + 0.01f);
}

// The card (0, 0, 100, 50), radius 14, drawn with the origin at (20, 20) of a 140 x 100 image,
// so the shadow's left part (from x = -2) is visible too.
class CardTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        zel::isLightTheme = GetParam();
        // The theme is set before drawing because the shadow and body colours differ per flag.
        image = probe::render (140, 100, [] (juce::Graphics& g) { zel::drawCard (g, { 0, 0, 100, 50 }, 14.0f); }, 20, 20);
    }

    // Reads in card coordinates, so at (0, 0) is image pixel (20, 20).
    juce::Colour at (int x, int y) const { return image.getPixelAt (x + 20, y + 20); }

    ScopedThemeRestore theme;
    juce::Image image;
};

TEST_P (CardTest, ShadowIsTheBoxMovedDownAndGrownWithCorner16)
{
    const auto light = GetParam();
    // The shadow is plain black, alpha 15 in light and 71 in dark, with hard edges: one pixel past
    // each bound is fully clear.
    const auto shadow = juce::Colours::black.withAlpha ((juce::uint8) (light ? 15 : 71));

    EXPECT_EQ (at (50, 52), shadow);   // under the body
    EXPECT_EQ (at (50, 57), shadow);   // last row of (-2, 4, 104, 54)
    EXPECT_EQ (at (50, 58).getAlpha(), 0);
    EXPECT_EQ (at (-2, 25), shadow);   // grown 2 px to the left
    EXPECT_EQ (at (-3, 25).getAlpha(), 0);
    EXPECT_EQ (at (101, 25), shadow);  // and to the right
    EXPECT_EQ (at (102, 25).getAlpha(), 0);
    EXPECT_EQ (at (-1, 3).getAlpha(), 0); // starts 4 px down
    EXPECT_EQ (at (-1, 5).getAlpha(), 0); // inside the rounded corner's cut-off
    EXPECT_EQ (at (-2, 20), shadow);
    EXPECT_EQ (at (-1, 56).getAlpha(), 0); // bottom-left corner cut
    EXPECT_EQ (at (4, 52), shadow);
    // Corner 16, not the body's 14: this pixel lies inside a 14-px corner but just outside a 16-px one.
    EXPECT_LT (at (2, 53).getAlpha(), shadow.getAlpha() * 0.6f);
}

TEST_P (CardTest, BodyIsAVerticalGradientWithCorner14)
{
    const auto& p = zel::getPalette();
    // Each sample is taken at the pixel centre, y + 0.5, as a fraction of the 50-px height, so row
    // 4 expects 4.5 / 50 = 9 % of the way from cardTop to cardBottom.
    EXPECT_TRUE (probe::near (at (50, 4), p.cardTop.interpolatedWith (p.cardBottom, 4.5f / 50.0f), 2));
    EXPECT_TRUE (probe::near (at (50, 25), p.cardTop.interpolatedWith (p.cardBottom, 25.5f / 50.0f), 2));
    EXPECT_TRUE (probe::near (at (50, 46), p.cardTop.interpolatedWith (p.cardBottom, 46.5f / 50.0f), 2));
    EXPECT_EQ (at (20, 25), at (80, 25)); // the same across
    EXPECT_EQ (at (1, 1).getAlpha(), 0);  // outside the rounded corner
    EXPECT_EQ (at (4, 25).getAlpha(), 255);
}

TEST_P (CardTest, OutlineRunsAlongTheBoxEdge)
{
    const auto& p = zel::getPalette();
    // The outline is one pixel wide, on columns 0 and 99 and row 49, and column 1 is already body.
    EXPECT_EQ (at (0, 25), p.outline);
    EXPECT_EQ (at (99, 25), p.outline);
    EXPECT_EQ (at (50, 49), p.outline);
    EXPECT_NE (at (1, 25), p.outline);
}

TEST_P (CardTest, HighlightLineSitsOnRowOneBetweenTheCorners)
{
    const auto& p = zel::getPalette();
    // The 1-px line centred on y = 1 covers half of rows 0 and 1.
    const auto alpha = GetParam() ? 1.0f : 10.0f / 255.0f;
    // Light draws the line at full alpha and dark at 10 / 255; half coverage halves that, so in
    // light row 0 is the outline colour 50 % of the way toward white.
    const auto expectedTop = p.outline.interpolatedWith (juce::Colours::white, alpha * 0.5f);
    EXPECT_TRUE (probe::near (at (50, 0), expectedTop, 3)) << at (50, 0).toDisplayString (true);
    EXPECT_TRUE (probe::near (at (20, 0), expectedTop, 3));
    EXPECT_TRUE (probe::near (at (80, 0), expectedTop, 3));

    if (! GetParam())
    {
        // Dark: row 1 is lifted above row 2 by the faint white line.
        const auto lift = (int) at (50, 1).getGreen() - (int) at (50, 2).getGreen();
        EXPECT_GE (lift, 3);
        EXPECT_LE (lift, 7);
    }
}

INSTANTIATE_TEST_SUITE_P (Theme, CardTest, ::testing::Values (true, false),
                          [] (const auto& row) { return std::string (row.param ? "light" : "dark"); });
// The kit typefaces have no U+2192; the dither caption needs it. Fixture: the arrow drawn left-aligned
// by drawTrackedText, against the same arrow laid out by hand in the system sans-serif font on the
// baseline drawTrackedText uses, and against the kit font's own .notdef box at that place.
TEST (TrackedText, CharactersTheKitTypefaceLacksComeFromTheSystemSansSerif)
{
    const auto font = zel::getKitFont (40.0f, 2);
    const auto arrow = juce::String::charToString ((juce::juce_wchar) 0x2192);
    const juce::Rectangle<float> box { 10.0f, 0.0f, 200.0f, 100.0f };
    // Same baseline rule as drawTrackedText with a left-aligned box, so the hand-laid glyphs line
    // up pixel for pixel.
    const auto baseline = box.getCentreY() + (font.getAscent() - font.getDescent()) / 2.0f;

    const auto tracked = drawTracked (arrow, box, font, 0.0f, 33);

    const auto drawLine = [&] (const juce::Font& f)
    {
        return probe::render (imageW, imageH, [&] (juce::Graphics& g)
        {
            g.setColour (red);
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (f, arrow, box.getX(), baseline);
            glyphs.draw (g, juce::AffineTransform());
        });
    };
    // The fallback reference is the system's default sans-serif at the same size, bold.
    const auto fallback = drawLine (juce::Font (juce::Font::getDefaultSansSerifFontName(), 40.0f, juce::Font::bold));
    const auto notdefBox = drawLine (font);

    EXPECT_GT (probe::inkCount (tracked), 0);
    EXPECT_TRUE (probe::samePixels (tracked, fallback));
    // The kit font on its own draws something else, so the match above depends on the fallback
    // font.
    EXPECT_FALSE (probe::samePixels (tracked, notdefBox));
}

} // namespace
