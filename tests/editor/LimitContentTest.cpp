/*
 * Tests the limiter's main content component: its fixed layout and child order, how its controls
 * and preset box pick up processor state when built, and how the header's preset buttons move
 * through the bank. It also checks which mouse releases clear the held output peak. The static
 * text formatters for gain reduction, loudness, output peak and mode help are tested through
 * parameterised tables, each named row giving an input and the exact string expected. Each test
 * builds a fresh processor under a scoped temporary home.
 */
#include "editor/LimitContent.h"
#include "engine/LimitProcessor.h"
#include "engine/ParameterIds.h"
#include "support/MouseEvents.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace
{
// Expected strings use the Unicode minus sign and infinity sign, not ASCII characters, so they are
// built from their code points here.
const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);
const juce::String infinity = juce::String::charToString ((juce::juce_wchar) 0x221E);

// Members are built in declaration order: the temporary home comes first, then the processor, then
// the content that is handed that processor in the initialiser list. Moving content above
// processor would pass it an unbuilt object.
struct ContentFixture
{
    ContentFixture() : content (processor, [] {}) {}

    ScopedTempHome home;
    LimitProcessor processor;
    LimitContent content;
};

TEST (LimitContent, ChildrenStackInOrderAtTheirRectangles)
{
    ContentFixture f;
    auto& c = f.content;
    // The content always lays out at the 1100 x 700 design size, whatever size its editor has.
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (0, 0, 1100, 700));

    const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> expected {
        { &c.header,            { 0, 0, 1100, 92 } },
        { &c.thresholdFader,    { 40, 120, 140, 520 } },
        { &c.ceilingFader,      { 190, 120, 140, 520 } },
        { &c.history,           { 384, 152, 677, 230 } },
        { &c.releaseKnob,       { 622, 500, 96, 122 } },
        { &c.modeSelector,      { 388, 450, 360, 38 } },
        { &c.truePeakToggle,    { 388, 510, 200, 22 } },
        { &c.autoReleaseToggle, { 388, 546, 200, 22 } },
        { &c.ditherToggle,      { 388, 582, 230, 22 } } };

    // ASSERT rather than EXPECT, so the loop below never indexes past the table when the child
    // count is wrong. Child index order is the stacking order, so the table order is checked as
    // well as the rectangles.
    ASSERT_EQ (c.getNumChildComponents(), (int) expected.size());
    for (int i = 0; i < (int) expected.size(); ++i)
    {
        EXPECT_EQ (c.getChildComponent (i), expected[(size_t) i].first) << "child " << i;
        EXPECT_EQ (expected[(size_t) i].first->getBounds(), expected[(size_t) i].second) << "child " << i;
        EXPECT_TRUE (expected[(size_t) i].first->isVisible());
    }
    EXPECT_EQ (c.header.presetBox.getBounds(), juce::Rectangle<int> (732, 28, 150, 34));
}

TEST (LimitContent, ControlsShowTheParameterValuesAtOnce)
{
    ScopedTempHome home;
    LimitProcessor processor;
    // The parameter is set before the content exists, so this shows the constructor reads current
    // values instead of waiting for a later change notification.
    processor.apvts.getParameter (ParameterIds::threshold)->setValueNotifyingHost (0.5f);
    LimitContent content (processor, [] {});
    EXPECT_FLOAT_EQ (content.thresholdFader.getValue(), 0.5f);
    // The ceiling default of -1 dB on its -12..0 dB range normalises to 11/12.
    EXPECT_NEAR (content.ceilingFader.getValue(), 11.0f / 12.0f, 1.0e-5f);
}

TEST (LimitContent, PresetBoxShowsDefaultOrTheRestoredName)
{
    {
        // The inner scope destroys this fixture, and its temporary home, before the second home is
        // created below.
        ContentFixture f;
        EXPECT_EQ (f.content.header.presetBox.getPresetName(), "Default");
    }
    ScopedTempHome home;
    LimitProcessor processor;
    // The name is put on the bank before the content is built, so the box must read it during
    // construction.
    processor.presetBank.currentPresetName = "My Vocal";
    LimitContent content (processor, [] {});
    EXPECT_EQ (content.header.presetBox.getPresetName(), "My Vocal");
}

TEST (LimitContent, PreviousAndNextStepThroughPresetsAndShowTheNewName)
{
    ContentFixture f;
    auto& header = f.content.header;
    header.nextButton.onClick();
    EXPECT_EQ (f.processor.presetBank.currentPresetName, "Record Safe");
    EXPECT_EQ (header.presetBox.getPresetName(), "Record Safe");
    // Record Safe sets the threshold to -2 dB, which is 28/30 of the -30..0 dB range.
    EXPECT_FLOAT_EQ (f.processor.apvts.getRawParameterValue (ParameterIds::threshold)->load(), -2.0f);
    EXPECT_FLOAT_EQ (f.content.thresholdFader.getValue(), 28.0f / 30.0f);

    // Two steps back from Record Safe land on Gentle Glue.
    header.prevButton.onClick();
    header.prevButton.onClick();
    EXPECT_EQ (f.processor.presetBank.currentPresetName, "Gentle Glue");
    EXPECT_EQ (header.presetBox.getPresetName(), "Gentle Glue");
}

struct ReleaseCase { const char* name; int x; int y; bool resets; };
void PrintTo (const ReleaseCase& row, std::ostream* os) { *os << row.name; }
class OutPeakReset : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P (OutPeakReset, OnlyAReleaseInsideTheCardResetsTheHeldPeak)
{
    const auto& c = GetParam();
    ContentFixture f;
    // A non-zero held peak is seeded so a reset shows as a drop to 0.
    f.content.maxOutPeak = 0.7f;
    f.content.mouseUp (mouse::eventAt (f.content, { (float) c.x, (float) c.y }));
    EXPECT_FLOAT_EQ (f.content.maxOutPeak, c.resets ? 0.0f : 0.7f);
}

// The card covers x 924..1055 and y 452..521 with both edges included. Each false row sits exactly
// one pixel past one edge.
INSTANTIATE_TEST_SUITE_P (Table, OutPeakReset, ::testing::Values (
    ReleaseCase { "topLeftCorner",     924, 452, true },
    ReleaseCase { "bottomRightCorner", 1055, 521, true },
    ReleaseCase { "leftOfCard",        923, 460, false },
    ReleaseCase { "rightOfCard",       1056, 460, false },
    ReleaseCase { "aboveCard",         930, 451, false },
    ReleaseCase { "belowCard",         930, 522, false }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (LimitContent, RightButtonReleaseInsideTheCardResetsToo)
{
    ContentFixture f;
    f.content.maxOutPeak = 0.7f;
    f.content.mouseUp (mouse::eventAt (f.content, { 990.0f, 480.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FLOAT_EQ (f.content.maxOutPeak, 0.0f);
}

struct TextCase { const char* name; float value; juce::String expected; };
void PrintTo (const TextCase& row, std::ostream* os) { *os << row.name; }

class GainReductionText : public ::testing::TestWithParam<TextCase> {};
TEST_P (GainReductionText, ShowsMinusAndOneDecimalAbove005)
{
    EXPECT_EQ (LimitContent::gainReductionText (GetParam().value), GetParam().expected);
}
// The cut-off is inclusive: 0.05 still prints 0.0 dB with no sign, while 0.06 rounds to 0.1 and
// gets the minus.
INSTANTIATE_TEST_SUITE_P (Table, GainReductionText, ::testing::Values (
    TextCase { "zero",        0.0f,  "0.0 dB" },
    TextCase { "atThreshold", 0.05f, "0.0 dB" },
    TextCase { "justAbove",   0.06f, minus + "0.1 dB" },
    TextCase { "typical",     3.24f, minus + "3.2 dB" },
    TextCase { "large",      18.0f,  minus + "18.0 dB" }),
    [] (const auto& row) { return std::string (row.param.name); });

class LoudnessText : public ::testing::TestWithParam<TextCase> {};
TEST_P (LoudnessText, ShowsInfinityAtOrBelowMinus695)
{
    EXPECT_EQ (LimitContent::loudnessText (GetParam().value), GetParam().expected);
}
// -69.5 itself still shows minus infinity. Positive values get no plus sign, and no unit is added.
INSTANTIATE_TEST_SUITE_P (Table, LoudnessText, ::testing::Values (
    TextCase { "silence",       -70.0f, minus + infinity },
    TextCase { "atEdge",        -69.5f, minus + infinity },
    TextCase { "justAboveEdge", -69.4f, minus + "69.4" },
    TextCase { "streaming",     -14.0f, minus + "14.0" },
    TextCase { "positive",        0.5f, "0.5" },
    TextCase { "zero",            0.0f, "0.0" }),
    [] (const auto& row) { return std::string (row.param.name); });

class OutPeakText : public ::testing::TestWithParam<TextCase> {};
TEST_P (OutPeakText, ShowsDecibelsWithoutUnitOrInfinity)
{
    EXPECT_EQ (LimitContent::outPeakText (GetParam().value), GetParam().expected);
}
// The input is a linear gain. For example 0.5 gives 20 x log10(0.5), about -6.02, shown as −6.0,
// and 1.5 gives about +3.52, shown with an explicit plus. 0.00107 (about -59.4 dB) still prints,
// while 0.00105 (about -59.6 dB) falls below the floor and shows minus infinity.
INSTANTIATE_TEST_SUITE_P (Table, OutPeakText, ::testing::Values (
    TextCase { "nothingHeld", 0.0f,     minus + infinity },
    TextCase { "fullScale",   1.0f,     "0.0" },
    TextCase { "half",        0.5f,     minus + "6.0" },
    TextCase { "nearFloor",   0.00107f, minus + "59.4" },
    TextCase { "belowFloor",  0.00105f, minus + infinity },
    TextCase { "overFullScale", 1.5f,   "+3.5" }),
    [] (const auto& row) { return std::string (row.param.name); });

struct HelpCase { const char* name; LimitMode mode; float ceilingDb; juce::String expected; };
void PrintTo (const HelpCase& row, std::ostream* os) { *os << row.name; }
class ModeHelpText : public ::testing::TestWithParam<HelpCase> {};
TEST_P (ModeHelpText, IsTheSentenceOfTheModeWithTheCeilingInRecordSafe)
{
    const auto& c = GetParam();
    EXPECT_EQ (LimitContent::modeHelpText (c.mode, c.ceilingDb), c.expected);
}
const juce::String recordSafe = juce::String::fromUTF8 ("RECORD SAFE: el cantante puede gritar y la grabación nunca pasa de ");
// Only Record Safe appends the ceiling, with one decimal and no sign at zero. Mode value 7 is
// outside the named modes and still gets the Loud sentence.
INSTANTIATE_TEST_SUITE_P (Table, ModeHelpText, ::testing::Values (
    HelpCase { "recordSafeDefault", LimitMode::recordSafe, -1.0f, recordSafe + minus + "1.0 dB." },
    HelpCase { "recordSafeTight",   LimitMode::recordSafe, -0.3f, recordSafe + minus + "0.3 dB." },
    HelpCase { "recordSafeZero",    LimitMode::recordSafe,  0.0f, recordSafe + "0.0 dB." },
    HelpCase { "mix",               LimitMode::mix,        -1.0f, "MIX: limitador limpio para mezclas y beats. Usa la perilla RELEASE." },
    HelpCase { "loud",              LimitMode::loud,       -1.0f, juce::String::fromUTF8 ("LOUD: más volumen y densidad para el master final.") },
    HelpCase { "otherIsLoud",       LimitMode (7),         -1.0f, juce::String::fromUTF8 ("LOUD: más volumen y densidad para el master final.") }),
    [] (const auto& row) { return std::string (row.param.name); });
} // namespace
