/*
 * Drives LimitContent's per-tick meter update by hand and reads the results off the content. Each
 * tick writes input peak, output peak, maximum gain reduction and loudness into the processor's
 * meter atomics, then calls content.tick(). The tests then read the smoothed values, fader meters,
 * pushed history entry and release controls' alpha. Parameters are set through the processor's
 * value tree, before the tick that must see them.
 */
#include "editor/LimitContent.h"
#include "engine/LimitProcessor.h"
#include "engine/ParameterIds.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
// A content on a fresh processor, ticked by hand with meter values written into the engine's
// atomics the way the audio thread publishes them.
struct TickFixture
{
    // Declaration order builds home, then processor, then content, and content is constructed on
    // the processor, so it must come last.
    TickFixture() : content (processor, [] {}) {}

    void tick (float in, float out, float grDb = 0.0f, float lufs = -70.0f)
    {
        auto& m = processor.engine.meters;
        m.inputPeak = in;
        m.outputPeak = out;
        m.maxGainReductionDb = grDb;
        m.loudnessLufs = lufs;
        content.tick();
    }

    void setPlain (const char* id, float v)
    {
        auto* p = processor.apvts.getParameter (id);
        // convertTo0to1 turns a plain value such as -12 dB into the parameter's normalised range.
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }

    ScopedTempHome home;
    LimitProcessor processor;
    LimitContent content;
};

struct GrStep { float reading; float expectedShown; };
struct GrCase { const char* name; std::vector<GrStep> steps; };
void PrintTo (const GrCase& row, std::ostream* os) { *os << row.name; }
class GainReductionBallistics : public ::testing::TestWithParam<GrCase> {};

TEST_P (GainReductionBallistics, RisesAtOnceAndFallsBy15PercentOfTheGap)
{
    TickFixture f;
    int n = 0;
    for (const auto& step : GetParam().steps)
    {
        f.tick (0.0f, 0.0f, step.reading);
        EXPECT_FLOAT_EQ (f.content.gainReductionDb, step.expectedShown) << "tick " << n++;
        // After every tick the engine's maximum reads zero, because the content resets it when
        // taking the reading. Each tick therefore sees only the reduction since the previous one.
        EXPECT_FLOAT_EQ (f.processor.engine.meters.maxGainReductionDb.load(), 0.0f);
    }
}

// The shown reduction jumps to a larger or equal reading and otherwise moves 15% toward it. So 6
// then 0 gives 0.85 x 6 = 5.1, then 4.335, and a reading of 2 gives 0.15 x 2 + 0.85 x 6 = 5.4.
INSTANTIATE_TEST_SUITE_P (Table, GainReductionBallistics, ::testing::Values (
    GrCase { "fallAfterSixDb",    { { 6.0f, 6.0f }, { 0.0f, 5.1f }, { 0.0f, 4.335f } } },
    GrCase { "equalReadingHolds", { { 6.0f, 6.0f }, { 6.0f, 6.0f } } },
    GrCase { "largerReplaces",    { { 6.0f, 6.0f }, { 0.0f, 5.1f }, { 9.5f, 9.5f } } },
    GrCase { "smallerPullsDown",  { { 6.0f, 6.0f }, { 2.0f, 0.15f * 2.0f + 0.85f * 6.0f } } }),
    [] (const auto& row) { return std::string (row.param.name); });

// Each level is the larger of the new peak and 0.86 times the last. So 1 decays to 0.86 and then
// 0.7396, and 0.9 beats 0.636 and shows at once.
TEST (MeterTick, LevelsDecayBy086PerTickAfterAPeak)
{
    TickFixture f;
    f.tick (1.0f, 0.5f);
    EXPECT_FLOAT_EQ (f.content.inLevel, 1.0f);
    EXPECT_FLOAT_EQ (f.content.outLevel, 0.5f);
    f.tick (0.0f, 0.0f);
    EXPECT_FLOAT_EQ (f.content.inLevel, 0.86f);
    EXPECT_FLOAT_EQ (f.content.outLevel, 0.43f);
    f.tick (0.0f, 0.0f);
    EXPECT_FLOAT_EQ (f.content.inLevel, 0.7396f);
    f.tick (0.9f, 0.0f);
    EXPECT_FLOAT_EQ (f.content.inLevel, 0.9f);
}

// The hold keeps the peak through 44 silent ticks after the tick that set it. On the 45th silent
// tick it starts falling by a factor of 0.9 per tick.
TEST (MeterTick, PeakHoldStaysFor45TicksThenFallsBy09)
{
    TickFixture f;
    f.tick (1.0f, 1.0f);
    for (int i = 0; i < 44; ++i)
    {
        f.tick (0.0f, 0.0f);
        ASSERT_FLOAT_EQ (f.content.inPeakHold, 1.0f) << "silent tick " << i + 1;
        ASSERT_FLOAT_EQ (f.content.outPeakHold, 1.0f);
    }
    f.tick (0.0f, 0.0f);
    EXPECT_FLOAT_EQ (f.content.inPeakHold, 0.9f);
    EXPECT_FLOAT_EQ (f.content.outPeakHold, 0.9f);
    f.tick (0.0f, 0.0f);
    EXPECT_FLOAT_EQ (f.content.inPeakHold, 0.81f);
}

// An equal peak restarts the count. Counted from the first 0.5, the hold would fall on silent tick
// 45. Renewed at tick 31, it still holds 44 ticks later.
TEST (MeterTick, EqualPeakRenewsTheHold)
{
    TickFixture f;
    f.tick (0.5f, 0.0f);
    for (int i = 0; i < 30; ++i)
        f.tick (0.0f, 0.0f);
    f.tick (0.5f, 0.0f);
    for (int i = 0; i < 44; ++i)
        f.tick (0.0f, 0.0f);
    EXPECT_FLOAT_EQ (f.content.inPeakHold, 0.5f);
    f.tick (0.0f, 0.0f);
    EXPECT_FLOAT_EQ (f.content.inPeakHold, 0.45f);
}

TEST (MeterTick, MaxOutPeakOnlyGrowsUntilTheCardResetsIt)
{
    TickFixture f;
    const std::vector<std::pair<float, float>> steps { { 0.5f, 0.5f }, { 0.25f, 0.5f }, { 0.0f, 0.5f }, { 0.8f, 0.8f } };
    for (const auto& [out, expected] : steps)
    {
        f.tick (0.0f, out);
        EXPECT_FLOAT_EQ (f.content.maxOutPeak, expected);
    }
    // A mouse-up at content point (990, 480) sets the running maximum to zero, and the next output
    // reading starts it again.
    f.content.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 990.0f, 480.0f }, {},
                                         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &f.content, &f.content, juce::Time(),
                                         { 990.0f, 480.0f }, juce::Time(), 1, false));
    EXPECT_FLOAT_EQ (f.content.maxOutPeak, 0.0f);
    f.tick (0.0f, 0.3f);
    EXPECT_FLOAT_EQ (f.content.maxOutPeak, 0.3f);
}

TEST (MeterTick, LoudnessIsTakenAsIs)
{
    TickFixture f;
    EXPECT_FLOAT_EQ (f.content.shownLufs, -70.0f);
    f.tick (0.0f, 0.0f, 0.0f, -14.2f);
    EXPECT_FLOAT_EQ (f.content.shownLufs, -14.2f);
}

// The faders map -48..0 dB onto their height. The threshold fader shows the input and the ceiling
// fader the output. 0.0631 is about -24 dB, half way up, so both level and peak read 0.5.
TEST (MeterTick, FaderMetersShowInputAndOutputOnTheMinus48Scale)
{
    TickFixture f;
    f.tick (1.0f, 0.0631f);
    EXPECT_FLOAT_EQ (f.content.thresholdFader.getLevel(), 1.0f);
    EXPECT_FLOAT_EQ (f.content.thresholdFader.getPeak(), 1.0f);
    EXPECT_NEAR (f.content.ceilingFader.getLevel(), 0.5f, 1.0e-3f);
    EXPECT_NEAR (f.content.ceilingFader.getPeak(), 0.5f, 1.0e-3f);
}

struct HistoryCase { const char* name; float thresholdDb; float in; float out; float ceilingDb;
                     float expectedInDb; float expectedOutDb; };
void PrintTo (const HistoryCase& row, std::ostream* os) { *os << row.name; }
class MeterTickHistory : public ::testing::TestWithParam<HistoryCase> {};

TEST_P (MeterTickHistory, PushesDrivenInputOutputAndCeilingInDecibels)
{
    const auto& c = GetParam();
    TickFixture f;
    f.setPlain (ParameterIds::threshold, c.thresholdDb);
    f.setPlain (ParameterIds::ceiling, c.ceilingDb);
    f.tick (c.in, c.out, 3.0f);

    const auto& h = f.content.history;
    EXPECT_EQ (h.writeIndex, 1);
    EXPECT_NEAR (h.inputDb[0], c.expectedInDb, 1.0e-3f);
    EXPECT_NEAR (h.outputDb[0], c.expectedOutDb, 1.0e-3f);
    EXPECT_FLOAT_EQ (h.gainReduction[0], 3.0f);
    EXPECT_NEAR (h.ceilingDb, c.ceilingDb, 1.0e-5f);
}

// One tick pushes one entry, input in decibels minus the threshold. So 0.25 (-12.04 dB) at
// threshold -12 gives -0.0412, and 0.5 at threshold -30 gives 23.979. Output is plain decibels,
// and silence and -80 dB both land on the -60 floor.
INSTANTIATE_TEST_SUITE_P (Table, MeterTickHistory, ::testing::Values (
    HistoryCase { "drivenByThreshold", -12.0f, 0.25f, 0.5f,  -1.0f, -0.0412f, -6.0206f },
    HistoryCase { "silence",             0.0f, 0.0f,  0.0f,  -1.0f, -60.0f,   -60.0f },
    HistoryCase { "flooredAtMinus60",    0.0f, 1.0e-4f, 1.0e-5f, -6.0f, -60.0f, -60.0f },
    HistoryCase { "hotInput",          -30.0f, 0.5f,  0.89f, -0.3f, 23.979f,  -1.0122f }),
    [] (const auto& row) { return std::string (row.param.name); });

// A silent output leaves maxOutPeak at 0.4, yet it is still pushed to the history at the -60 dB
// floor.
TEST (MeterTick, SilentOutputLeavesMaxOutPeak)
{
    TickFixture f;
    f.tick (0.0f, 0.4f);
    f.tick (0.0f, 0.0f);
    EXPECT_FLOAT_EQ (f.content.maxOutPeak, 0.4f);
    EXPECT_FLOAT_EQ (f.content.history.outputDb[1], -60.0f);
}

struct DimCase { const char* name; float firstMode; float expectedFirst; float secondMode; float expectedSecond; };
void PrintTo (const DimCase& row, std::ostream* os) { *os << row.name; }
class RecordSafeDimming : public ::testing::TestWithParam<DimCase> {};

TEST_P (RecordSafeDimming, DimsReleaseControlsOnlyInRecordSafe)
{
    const auto& c = GetParam();
    TickFixture f;
    f.setPlain (ParameterIds::mode, c.firstMode);
    EXPECT_FLOAT_EQ (f.content.releaseKnob.getAlpha(), 1.0f);
    // Dimming happens in tick, not on the parameter change, so alpha is still 1 before the first
    // tick. Only mode 0 dims. The true-peak toggle stays at full alpha, and the dimmed knob stays
    // enabled.
    f.tick (0.0f, 0.0f);
    // Components keep their alpha as a byte, so 0.35 reads back as 89 / 255.
    EXPECT_NEAR (f.content.releaseKnob.getAlpha(), c.expectedFirst, 1.0f / 255.0f);
    EXPECT_NEAR (f.content.autoReleaseToggle.getAlpha(), c.expectedFirst, 1.0f / 255.0f);
    EXPECT_EQ (f.content.lastMode, (int) c.firstMode);

    f.setPlain (ParameterIds::mode, c.secondMode);
    f.tick (0.0f, 0.0f);
    EXPECT_NEAR (f.content.releaseKnob.getAlpha(), c.expectedSecond, 1.0f / 255.0f);
    EXPECT_NEAR (f.content.autoReleaseToggle.getAlpha(), c.expectedSecond, 1.0f / 255.0f);
    EXPECT_FLOAT_EQ (f.content.truePeakToggle.getAlpha(), 1.0f);
    EXPECT_TRUE (f.content.releaseKnob.isEnabled());
}

INSTANTIATE_TEST_SUITE_P (Table, RecordSafeDimming, ::testing::Values (
    DimCase { "recordSafeThenMix", 0.0f, 0.35f, 1.0f, 1.0f },
    DimCase { "mixThenLoud",       1.0f, 1.0f,  2.0f, 1.0f },
    DimCase { "loudThenRecordSafe", 2.0f, 1.0f, 0.0f, 0.35f }),
    [] (const auto& row) { return std::string (row.param.name); });
} // namespace
