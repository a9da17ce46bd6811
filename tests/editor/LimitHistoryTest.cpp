/*
 * Checks the limiter's scrolling history graph in two ways: its ring of per-tick entries and its
 * painting, sampled pixel by pixel in a 677 x 230 image. Each push writes gain reduction, input
 * and output level at writeIndex and replaces the single ceiling value. The painting tests go
 * through paintHistory, which sets the global theme flag, so each one holds a ScopedThemeRestore.
 * Expected rows come from levelToHalfHeight, which gives half a bar height around centre row 115,
 * and from the curve's gain-reduction scale.
 */
#include "editor/LimitHistory.h"
#include "kit/Theme.h"
#include "support/ThemeRestore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace
{
// A fresh history reads as silence: no gain reduction and every level at -90 dB, where
// levelToHalfHeight gives zero height, so the graph starts with no bars.
TEST (LimitHistory, StartsEmptyWithTheDefaultCeiling)
{
    LimitHistory history;
    EXPECT_EQ (history.writeIndex, 0);
    EXPECT_FLOAT_EQ (history.ceilingDb, -1.0f);
    for (int i = 0; i < LimitHistory::size; ++i)
    {
        EXPECT_FLOAT_EQ (history.gainReduction[i], 0.0f);
        EXPECT_FLOAT_EQ (history.inputDb[i], -90.0f);
        EXPECT_FLOAT_EQ (history.outputDb[i], -90.0f);
    }
}

// push stores at writeIndex and then advances it modulo 240. After pushes 0..239 the index is back
// at 0, and slot i holds push i (outputDb[239] = -2 x 239 = -478). The 241st push overwrites slot
// 0, slot 1 still holds push 1, and the ceiling is simply replaced.
TEST (LimitHistory, RingWrapsAfter240PushesAndOverwritesTheOldest)
{
    LimitHistory history;
    for (int i = 0; i < 240; ++i)
        history.push ((float) i, -(float) i, -2.0f * (float) i, -3.0f);

    EXPECT_EQ (history.writeIndex, 0);
    EXPECT_FLOAT_EQ (history.gainReduction[0], 0.0f);
    EXPECT_FLOAT_EQ (history.outputDb[239], -478.0f);

    history.push (99.0f, -1.0f, -2.0f, -6.0f);
    EXPECT_EQ (history.writeIndex, 1);
    EXPECT_FLOAT_EQ (history.gainReduction[0], 99.0f);
    EXPECT_FLOAT_EQ (history.inputDb[0], -1.0f);
    EXPECT_FLOAT_EQ (history.outputDb[0], -2.0f);
    EXPECT_FLOAT_EQ (history.gainReduction[1], 1.0f);
    EXPECT_FLOAT_EQ (history.ceilingDb, -6.0f);
}

// PrintTo and the name generator make gtest report a failing row by its name instead of its bytes.
struct LevelCase { const char* name; float db; float expectedHalfHeight; };
void PrintTo (const LevelCase& row, std::ostream* os) { *os << row.name; }
class HistoryLevelMapping : public ::testing::TestWithParam<LevelCase> {};

TEST_P (HistoryLevelMapping, IsLinearInAmplitudeUpTo042OfTheHeight)
{
    const ScopedThemeRestore theme;
    const auto& c = GetParam();
    // Expected heights are 0.42 x 230 = 96.6 times the linear amplitude, so -6 dB gives 96.6 x
    // 0.501 and -60 dB gives 96.6 x 0.001. Above 0 dB the height stays at 96.6, and at or below
    // -90 dB it is zero.
    EXPECT_NEAR (LimitHistory::levelToHalfHeight (c.db, 230.0f), c.expectedHalfHeight, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Table, HistoryLevelMapping, ::testing::Values (
    LevelCase { "zeroDb",          0.0f, 96.6f },
    LevelCase { "aboveZeroLimited", 6.0f, 96.6f },
    LevelCase { "minus6dB",        -6.0f, 96.6f * 0.501187f },
    LevelCase { "tickFloor",      -60.0f, 0.0966f },
    LevelCase { "justAboveFloor", -89.9f, 96.6f * 3.2e-5f },
    LevelCase { "minus90",        -90.0f, 0.0f },
    LevelCase { "below90",       -120.0f, 0.0f }),
    [] (const auto& row) { return std::string (row.param.name); });

// Paints a 677 x 230 history (centre 115, level scale 96.6 px) into a transparent image.
juce::Image paintHistory (LimitHistory& history, bool light)
{
    // isBackground reads the palette at call time, so checks must run while this flag still holds
    // the theme the image was painted in.
    zel::isLightTheme = light;
    history.setSize (677, 230);
    // true clears the image to transparent, so pixels the paint leaves alone can be told apart
    // from painted ones.
    juce::Image image (juce::Image::ARGB, 677, 230, true);
    juce::Graphics g (image);
    history.paint (g);
    return image;
}

bool isBackground (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y) == zel::getPalette().historyBackground;
}

struct CurveCase { const char* name; float gainReductionDb; int curveRow; };
void PrintTo (const CurveCase& row, std::ostream* os) { *os << row.name; }
class HistoryCurve : public ::testing::TestWithParam<CurveCase> {};

// Levels at -90 dB draw no bars, leaving a flat curve at row 6 + 115 x gr / 12: 6 dB gives 63.5,
// 12 dB gives 121, and 24 dB is clamped to the 12 dB row.
TEST_P (HistoryCurve, HangsFromTheTopAndStopsAt12dB)
{
    const ScopedThemeRestore theme;
    const auto& c = GetParam();
    LimitHistory history;
    for (int i = 0; i < 240; ++i)
        history.push (c.gainReductionDb, -90.0f, -90.0f, -12.0f);

    const auto image = paintHistory (history, true);
    // The 2.2 px core line covers curveRow; 5 px above it, beyond the 6 px glow, only the background shows.
    EXPECT_EQ (image.getPixelAt (400, c.curveRow), zel::getAccentColours().accent1) << "curve row " << c.curveRow;
    EXPECT_TRUE (isBackground (image, 400, c.curveRow - 5));
}

INSTANTIATE_TEST_SUITE_P (Table, HistoryCurve, ::testing::Values (
    CurveCase { "noReductionAt6px", 0.0f, 6 },
    CurveCase { "sixDbAtQuarterPlus6", 6.0f, 63 },     // 230 / 4 + 6 = 63.5
    CurveCase { "twelveDbAtHalfPlus6", 12.0f, 121 },
    CurveCase { "twentyFourSameAsTwelve", 24.0f, 121 }),
    [] (const auto& row) { return std::string (row.param.name); });

struct CeilingCase { const char* name; float ceilingDb; int upperRow; int lowerRow; };
void PrintTo (const CeilingCase& row, std::ostream* os) { *os << row.name; }
class HistoryCeiling : public ::testing::TestWithParam<CeilingCase> {};

TEST_P (HistoryCeiling, DashedLinesMirrorAboutTheCentreWithTheLabelAbove)
{
    const ScopedThemeRestore theme;
    const auto& c = GetParam();
    LimitHistory history;
    for (int i = 0; i < 240; ++i)   // 12 dB keeps the curve at y 121, clear of lines and label
        history.push (12.0f, -90.0f, -90.0f, c.ceilingDb);
    const auto image = paintHistory (history, true);

    // Dashes 6 on, 5 off from x 0 of the upper line, continuing into the lower one after 677 px:
    // x 200 lies in a dash of the upper line (200 mod 11 = 2), x 208 in a gap, and x 205 in a
    // dash of the lower line ((677 + 205) mod 11 = 2).
    EXPECT_FALSE (isBackground (image, 200, c.upperRow));
    EXPECT_FALSE (isBackground (image, 205, c.lowerRow));
    EXPECT_TRUE (isBackground (image, 208, c.upperRow));
    EXPECT_TRUE (isBackground (image, 200, c.upperRow - 3));
    EXPECT_TRUE (isBackground (image, 200, c.lowerRow + 3));

    // The label fills part of (10, line - 16, 160, 12) and nothing right of it.
    int labelPixels = 0;
    // More than 40 painted pixels in rows line - 14 to line - 5, columns 10..169, show that the
    // text was drawn. Column 250 staying background shows that the label ends before it.
    for (int y = c.upperRow - 14; y < c.upperRow - 4; ++y)
        for (int x = 10; x < 170; ++x)
            labelPixels += isBackground (image, x, y) ? 0 : 1;
    EXPECT_GT (labelPixels, 40);
    for (int y = c.upperRow - 14; y < c.upperRow - 4; ++y)
        EXPECT_TRUE (isBackground (image, 250, y));
}

INSTANTIATE_TEST_SUITE_P (Table, HistoryCeiling, ::testing::Values (
    CeilingCase { "zeroDb", 0.0f, 18, 211 },             // 115 -+ 96.6
    CeilingCase { "minus12dB", -12.0f, 90, 139 }),       // 115 -+ 96.6 x 0.251
    [] (const auto& row) { return std::string (row.param.name); });

TEST (LimitHistory, BarsShowInputBeyondTheOutputAroundTheCentre)
{
    const ScopedThemeRestore theme;
    LimitHistory history;
    // 12 dB keeps the curve and its glow near row 121, away from the sampled rows 150, 200 and
    // 215.
    for (int i = 0; i < 240; ++i)
        history.push (12.0f, 0.0f, -6.0f, -12.0f);
    const auto image = paintHistory (history, true);
    const auto bg = zel::getPalette().historyBackground;

    // Output bar: half height 48.4 (-6 dB); input bar: 96.6 (0 dB), both centred on 115.
    // Bar 107 covers x 301.8..304.0, so column 302 is fully inside it.
    EXPECT_NE (image.getPixelAt (302, 150), bg);
    // Row 150 lies in both bars (output 115 ± 48.4, input 115 ± 96.6) and row 200 only in the
    // input bar. Their differing colours show that the output bar is drawn where the two overlap.
    // Row 215 lies past 211.6, outside both.
    EXPECT_NE (image.getPixelAt (302, 200), bg);
    EXPECT_NE (image.getPixelAt (302, 150), image.getPixelAt (302, 200));
    EXPECT_EQ (image.getPixelAt (302, 215), bg);
}

TEST (LimitHistory, VignetteOnlyInTheDarkTheme)
{
    const ScopedThemeRestore theme;
    LimitHistory history;
    // With fresh entries, nothing is drawn on rows 100 and 115, so those pixels show only
    // background and any vignette.
    const auto light = paintHistory (history, true);
    EXPECT_EQ (light.getPixelAt (20, 100), zel::getPalette().historyBackground);
    EXPECT_EQ (light.getPixelAt (338, 100), zel::getPalette().historyBackground);

    const auto dark = paintHistory (history, false);
    EXPECT_EQ (dark.getPixelAt (338, 115), zel::getPalette().historyBackground);
    EXPECT_NE (dark.getPixelAt (20, 100), zel::getPalette().historyBackground);
}
} // namespace

namespace
{
struct OpaqueCase { const char* name; float scale; bool light; };
void PrintTo (const OpaqueCase& row, std::ostream* os) { *os << row.name; }
class HistoryOpaqueArea : public ::testing::TestWithParam<OpaqueCase> {};

// The graph at its place in the content (384, 152; 677 x 230) under the content's scale, painted
// alone into a transparent image: every device pixel that lies wholly inside its opaque area, as
// a parent leaves it out, is drawn fully opaque, whatever the graph shows.
TEST_P (HistoryOpaqueArea, IsCoveredWithOpaquePixels)
{
    const auto& c = GetParam();
    ScopedThemeRestore theme;
    zel::isLightTheme = c.light;

    juce::Component parent;
    LimitHistory history;
    parent.setBounds (0, 0, 1100, 700);
    parent.setTransform (juce::AffineTransform::scale (c.scale));
    parent.addAndMakeVisible (history);
    history.setBounds (384, 152, 677, 230);

    // Mixed entries exercise clamped gain reduction (14 dB), input above 0 dB and below -90 dB,
    // and outputs from 0 to -39 dB.
    for (int i = 0; i < LimitHistory::size; ++i)
        history.push (i % 3 == 0 ? 14.0f : 0.0f, i % 2 == 0 ? 3.0f : -95.0f, -(float) (i % 40), -1.0f);

    // paintEntireComponent draws in the graph's own coordinates, so the context gets the offset
    // and scale that the parent applies.
    const auto toDevice = juce::AffineTransform::translation (384.0f, 152.0f).scaled (c.scale);
    juce::Image image (juce::Image::ARGB, juce::roundToInt (1100.0f * c.scale), juce::roundToInt (700.0f * c.scale), true,
                       juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.addTransform (toDevice);
        history.paintEntireComponent (g, false);
    }

    int checked = 0;
    for (const auto& r : history.opaqueArea())
    {
        const auto device = r.toFloat().transformedBy (toDevice);
        // Only device pixels wholly inside the transformed rectangle are checked: ceil the left
        // and top edges, floor the right and bottom. At scale 1.248, an edge at 10.5 px skips the
        // partly covered pixel 10. The ASSERT stops the test at the first failure.
        for (int y = (int) std::ceil (device.getY()); y < (int) std::floor (device.getBottom()); ++y)
            for (int x = (int) std::ceil (device.getX()); x < (int) std::floor (device.getRight()); ++x, ++checked)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;
    }
    // A zero count would mean opaqueArea() was empty or covered no whole pixel, so the loop proved
    // nothing.
    EXPECT_GT (checked, 0);
}

INSTANTIATE_TEST_SUITE_P (Table, HistoryOpaqueArea, ::testing::Values (
    OpaqueCase { "design1100Dark",      1.0f,              false },
    OpaqueCase { "fractional1373Light", 1373.0f / 1100.0f, true },
    OpaqueCase { "fractional1373Dark",  1373.0f / 1100.0f, false },
    OpaqueCase { "largest1760Dark",     1.6f,              false },
    OpaqueCase { "smallest660Light",    0.6f,              true }),
    [] (const auto& row) { return std::string (row.param.name); });
} // namespace
