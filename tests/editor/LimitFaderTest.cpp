/*
 * Tests the limiter fader, which drives one parameter from a ParameterHost through mouse, wheel
 * and double-click input, and draws a level meter, a peak mark and a scale beside its thumb. A
 * press within 16 px of the thumb grabs it, while a press farther away jumps the value to that
 * point, and later drags move it relative to the press. Shift makes drags finer. Meter levels are
 * only stored when they move beyond a small dead band. Painting is checked by probing pixels of an
 * image rendered in the dark theme.
 */
#include "editor/LimitFader.h"
#include "engine/ParameterIds.h"
#include "kit/Theme.h"
#include "ParameterHost.h"
#include "support/MouseEvents.h"
#include "support/ThemeRestore.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace
{
// A 140 x 520 threshold fader (-30..0 dB): track y 40..450 (410 px), thumb centre 40 + (1 - v) x 410.
struct FaderFixture
{
    explicit FaderFixture (const char* id = ParameterIds::threshold, const char* caption = "THRESHOLD")
        : fader (host.apvts, id, caption)
    {
        // This size gives the track geometry described above; every pointer event is sent at x 70,
        // the horizontal centre.
        fader.setSize (140, 520);
    }

    void press (float y, juce::ModifierKeys mods = {}) { fader.mouseDown (mouse::eventAt (fader, { 70.0f, y }, mods)); }
    void drag (float y, juce::ModifierKeys mods = {}) { fader.mouseDrag (mouse::eventAt (fader, { 70.0f, y }, mods)); }
    void release (float y) { fader.mouseUp (mouse::eventAt (fader, { 70.0f, y })); }

    ParameterHost host;
    LimitFader fader;
};

struct PressCase
{
    const char* name;
    float startDb;
    float pressY;
    float afterPressDb;
    float dragY;
    float afterDragDb;
    bool shift;
};
void PrintTo (const PressCase& row, std::ostream* os) { *os << row.name; }

class FaderPressAndDrag : public ::testing::TestWithParam<PressCase> {};

TEST_P (FaderPressAndDrag, GrabsNearTheThumbJumpsElsewhereAndDragsFromThere)
{
    const auto& c = GetParam();
    FaderFixture f;
    f.host.setPlain (ParameterIds::threshold, c.startDb);

    const auto mods = c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
    f.press (c.pressY, mods);
    EXPECT_NEAR (f.host.plain (ParameterIds::threshold), c.afterPressDb, 1.0e-4f);

    f.drag (c.dragY, mods);
    f.release (c.dragY);
    EXPECT_NEAR (f.host.plain (ParameterIds::threshold), c.afterDragDb, 1.0e-4f);
}

// At 0 dB the thumb is at y 40. A press at y 56 (16 px away) grabs it, while y 57 jumps 17/410 of
// the range down, which this row expects as -1.2 dB. A jump to y 245 is halfway (-15 dB), and a
// further 41 px drag adds -3 dB to reach -18. Presses on the caption and on the value text set the
// top and bottom. A shift drag over the full 410 px moves a fifth of the range, 6 dB.
INSTANTIATE_TEST_SUITE_P (Table, FaderPressAndDrag, ::testing::Values (
    PressCase { "pressOnThumbGrabs",          0.0f,   50.0f,   0.0f,   91.0f,  -3.0f,  false },
    PressCase { "press16pxAwayGrabs",         0.0f,   56.0f,   0.0f,   56.0f,   0.0f,  false },
    PressCase { "press17pxAwayJumps",         0.0f,   57.0f,  -1.2f,   57.0f,  -1.2f,  false },
    PressCase { "jumpThenDragContinues",      0.0f,  245.0f, -15.0f,  286.0f, -18.0f,  false },
    PressCase { "captionSetsTop",           -15.0f,   10.0f,   0.0f,   10.0f,   0.0f,  false },
    PressCase { "valueTextSetsBottom",        0.0f,  500.0f, -30.0f,  500.0f, -30.0f,  false },
    PressCase { "fullTrackDragSpansRange",    0.0f,   40.0f,   0.0f,  450.0f, -30.0f,  false },
    PressCase { "shiftDragMovesAFifth",       0.0f,   40.0f,   0.0f,  450.0f,  -6.0f,  true }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (LimitFader, ShiftReleasedMidDragRescalesTheWholeDistance)
{
    FaderFixture f;
    // A shift drag from y 40 to y 245 covers half the track, and a fifth of 15 dB gives -3 dB.
    // Repeating the same position without shift rescales the whole 205 px from the press, giving
    // -15 dB rather than continuing from -3.
    f.press (40.0f);
    f.drag (245.0f, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (f.host.plain (ParameterIds::threshold), -3.0f, 1.0e-4f);
    f.drag (245.0f);
    EXPECT_NEAR (f.host.plain (ParameterIds::threshold), -15.0f, 1.0e-4f);
    f.release (245.0f);
}

TEST (LimitFader, FollowsParameterChangesMadeElsewhere)
{
    FaderFixture f { ParameterIds::ceiling, "CEILING" };
    // The fader starts at the ceiling parameter's normalised value and follows changes made
    // through the host. -6 dB on the -12..0 range is 0.5.
    EXPECT_NEAR (f.fader.getValue(), 11.0f / 12.0f, 1.0e-5f);
    f.host.setPlain (ParameterIds::ceiling, -6.0f);
    EXPECT_NEAR (f.fader.getValue(), 0.5f, 1.0e-5f);
}

struct DefaultCase { const char* name; const char* id; float startDb; float defaultDb; };
void PrintTo (const DefaultCase& row, std::ostream* os) { *os << row.name; }
class FaderDoubleClick : public ::testing::TestWithParam<DefaultCase> {};

TEST_P (FaderDoubleClick, SetsTheParameterDefault)
{
    const auto& c = GetParam();
    FaderFixture f { c.id, "X" };
    f.host.setPlain (c.id, c.startDb);
    // A click count of 2 resets to the parameter default wherever the double-click lands.
    f.fader.mouseDoubleClick (mouse::eventAt (f.fader, { 70.0f, 300.0f }, {}, 2));
    EXPECT_NEAR (f.host.plain (c.id), c.defaultDb, 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P (Table, FaderDoubleClick, ::testing::Values (
    DefaultCase { "threshold", ParameterIds::threshold, -12.0f,  0.0f },
    DefaultCase { "ceiling",   ParameterIds::ceiling,    -6.0f, -1.0f }),
    [] (const auto& row) { return std::string (row.param.name); });

struct WheelCase { const char* name; float startDb; float deltaY; float expectedDb; };
void PrintTo (const WheelCase& row, std::ostream* os) { *os << row.name; }
class FaderWheel : public ::testing::TestWithParam<WheelCase> {};

TEST_P (FaderWheel, MovesTheNormalisedValueByFiveHundredthsPerUnit)
{
    const auto& c = GetParam();
    FaderFixture f;
    f.host.setPlain (ParameterIds::threshold, c.startDb);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = c.deltaY;
    f.fader.mouseWheelMove (mouse::eventAt (f.fader, { 70.0f, 300.0f }), wheel);
    EXPECT_NEAR (f.host.plain (ParameterIds::threshold), c.expectedDb, 1.0e-4f);
}

// Each wheel unit moves 0.05 of the normalised range, 1.5 dB of 30 dB: -15 plus one unit is -13.5.
// Steps past either end stop at 0 or -30.
INSTANTIATE_TEST_SUITE_P (Table, FaderWheel, ::testing::Values (
    WheelCase { "up",            -15.0f,  1.0f, -13.5f },
    WheelCase { "down",          -15.0f, -1.0f, -16.5f },
    WheelCase { "twoUnits",      -15.0f,  2.0f, -12.0f },
    WheelCase { "limitedAtTop",   -1.0f,  1.0f,   0.0f },
    WheelCase { "limitedAtFoot", -29.0f, -1.0f, -30.0f }),
    [] (const auto& row) { return std::string (row.param.name); });

struct LevelCase { const char* name; float level; float peak; float expectedLevel; float expectedPeak; };
void PrintTo (const LevelCase& row, std::ostream* os) { *os << row.name; }
class FaderSetLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P (FaderSetLevels, StoresBothOnlyBeyondTheDeadBand)
{
    const auto& c = GetParam();
    FaderFixture f;
    // A 0.5/0.5 baseline is stored first so every row measures its change from the same pair.
    f.fader.setLevels (0.5f, 0.5f);
    f.fader.setLevels (c.level, c.peak);
    EXPECT_FLOAT_EQ (f.fader.getLevel(), c.expectedLevel);
    EXPECT_FLOAT_EQ (f.fader.getPeak(), c.expectedPeak);
}

// Changes of about 0.004 or less, such as 0.5039 and 0.4962, keep the old pair. If either value
// moves farther, both new values are stored, even the one still inside the band.
INSTANTIATE_TEST_SUITE_P (Table, FaderSetLevels, ::testing::Values (
    LevelCase { "bothWithinBand",        0.5039f, 0.4962f, 0.5f,    0.5f },
    LevelCase { "levelBeyondBand",       0.5041f, 0.501f,  0.5041f, 0.501f },
    LevelCase { "peakBeyondStoresLevel", 0.501f,  0.4959f, 0.501f,  0.4959f },
    LevelCase { "dropToZero",            0.0f,    0.0f,    0.0f,    0.0f }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (LimitFader, ScaleNumbersOfBothFaders)
{
    ParameterHost host;
    const juce::String m = juce::String::charToString ((juce::juce_wchar) 0x2212);
    const auto numbers = [&host] (const char* id)
    {
        // The scale labels run from the top of each range to its foot in equal steps, 5 dB for
        // threshold and 2 dB for ceiling, with the Unicode minus on negatives.
        return LimitFader::scaleNumbers (host.apvts.getParameter (id)->getNormalisableRange()).joinIntoString ("|");
    };
    EXPECT_EQ (numbers (ParameterIds::threshold), "0|" + m + "5|" + m + "10|" + m + "15|" + m + "20|" + m + "25|" + m + "30");
    EXPECT_EQ (numbers (ParameterIds::ceiling), "0|" + m + "2|" + m + "4|" + m + "6|" + m + "8|" + m + "10|" + m + "12");
}

// Paints a 140 x 520 threshold fader at 0 dB (thumb centre y 40) into a transparent image.
juce::Image paintFader (float level, float peak)
{
    // The transparent image keeps pixels outside the drawn shapes at zero alpha, which the probes
    // below rely on.
    FaderFixture f;
    f.fader.setLevels (level, peak);
    juce::Image image (juce::Image::ARGB, 140, 520, true);
    juce::Graphics g (image);
    f.fader.paint (g);
    return image;
}

struct BarCase { const char* name; float level; float peak; int probeY; bool barExpected; };
void PrintTo (const BarCase& row, std::ostream* os) { *os << row.name; }
class FaderMeterPaint : public ::testing::TestWithParam<BarCase> {};

TEST_P (FaderMeterPaint, BarFillsFromTheLevelDownToTheMeterFoot)
{
    const ScopedThemeRestore theme;
    zel::isLightTheme = false;
    const auto& c = GetParam();
    const auto image = paintFader (c.level, c.peak);
    const auto track = zel::getPalette().controlBackground;
    if (c.barExpected)
        EXPECT_NE (image.getPixelAt (70, c.probeY), track);
    else
        EXPECT_EQ (image.getPixelAt (70, c.probeY), track);
}

// The bar and the peak mark are probed at x 70. A half level or half peak lands near y 245, the
// track midpoint (40 + 0.5 x 410). Levels of 0.002 draw nothing near the foot.
INSTANTIATE_TEST_SUITE_P (Table, FaderMeterPaint, ::testing::Values (
    BarCase { "fullLevelReachesTop",   1.0f,   0.0f,    60, true },
    BarCase { "halfLevelBelowMiddle",  0.5f,   0.0f,   300, true },
    BarCase { "halfLevelNotAbove",     0.5f,   0.0f,   200, false },
    BarCase { "tinyLevelDrawsNothing", 0.002f, 0.0f,   440, false },
    BarCase { "peakMarkAtItsLevel",    0.0f,   0.5f,   245, true },
    BarCase { "tinyPeakDrawsNothing",  0.0f,   0.002f, 445, false }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (LimitFader, ScaleTicksAndThumbGripSitOnTheirRows)
{
    const ScopedThemeRestore theme;
    zel::isLightTheme = false;
    const auto image = paintFader (0.0f, 0.0f);
    // Tick rows are spaced 410/6 px apart from y 40 to y 450, probed at x 87. Row y 75 lies
    // between ticks and must stay transparent.
    for (int y : { 40, 108, 176, 245, 313, 381, 450 })
        EXPECT_GT (image.getPixelAt (87, y).getAlpha(), 0) << "tick row " << y;
    EXPECT_EQ (image.getPixelAt (87, 75).getAlpha(), 0);
    // Thumb centred on y 40: grip (50, 39, 40, 2) in textPrimary.
    EXPECT_EQ (image.getPixelAt (70, 39), zel::getPalette().textPrimary);
}
} // namespace
