/*
 * Checks the factory preset list against a table of ten rows written out here. It verifies names,
 * order and the seven id/value pairs of each preset. Applying a preset must give the table's
 * values whether the controls were at their defaults or moved beforehand. An out-of-range index
 * must change nothing. Unknown ids in a preset must be skipped. A host listener must see each
 * parameter reset to its default and then set to the preset value, each in its own gesture.
 */
#include <gtest/gtest.h>

#include "engine/LimitProcessor.h"
#include "engine/ParameterIds.h"

#include <set>

namespace
{
struct PresetRow
{
    const char* name;
    // Values are plain units. Mode is an index, and the switch-like columns use 0 or 1.
    float mode, threshold, ceiling, release, autoRelease, dither;
};

// The factory table as the user knows it; true peak is on in every preset.
const PresetRow factoryTable[] = {
    { "Default",           0,   0.0f, -1.0f,  60.0f, 1, 0 },
    { "Record Safe",       0,  -2.0f, -1.0f,  60.0f, 1, 0 },
    { "Vocal Catch",       1,  -4.0f, -1.5f,  50.0f, 1, 0 },
    { "Beat Master Clean", 1,  -6.0f, -1.0f,  80.0f, 1, 0 },
    { "Streaming Ready",   1,  -5.0f, -1.0f, 100.0f, 1, 0 },
    { "Trap Master Loud",  2,  -8.0f, -0.5f,  50.0f, 1, 0 },
    { "Loud Club",         2, -10.0f, -0.3f,  40.0f, 1, 0 },
    { "Podcast Safe",      0,  -3.0f, -1.5f,  60.0f, 1, 0 },
    { "CD 16-bit",         1,  -6.0f, -0.3f,  80.0f, 1, 1 },
    { "Gentle Glue",       1,  -2.0f, -0.5f, 200.0f, 0, 0 },
};

// The plain value the parameter currently holds, read from its atomic.
float rawValue (LimitProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }

float onGrid (LimitProcessor& p, const char* id, float plain)
{
    // Snaps to the parameter's step and clamps to its range, so expectations use values the
    // parameter can actually hold.
    return p.apvts.getParameter (id)->getNormalisableRange().snapToLegalValue (plain);
}

// Moves every control away from every preset's values, so an apply that skipped any parameter
// would show up.
void moveEveryControl (LimitProcessor& p)
{
    setParameterFromPlainValue (*p.apvts.getParameter ("threshold"), -17.3f);
    setParameterFromPlainValue (*p.apvts.getParameter ("ceiling"), -7.7f);
    setParameterFromPlainValue (*p.apvts.getParameter ("release"), 333.3f);
    setParameterFromPlainValue (*p.apvts.getParameter ("autorel"), 0.0f);
    setParameterFromPlainValue (*p.apvts.getParameter ("mode"), 1.0f);
    setParameterFromPlainValue (*p.apvts.getParameter ("truepeak"), 0.0f);
    setParameterFromPlainValue (*p.apvts.getParameter ("dither"), 1.0f);
}

void expectPresetValues (LimitProcessor& p, const PresetRow& row)
{
    EXPECT_EQ (rawValue (p, "mode"), row.mode);
    EXPECT_EQ (rawValue (p, "threshold"), onGrid (p, "threshold", row.threshold));
    EXPECT_EQ (rawValue (p, "ceiling"), onGrid (p, "ceiling", row.ceiling));
    // Alongside the snapped equality, this checks that the table's value already sits on the grid
    // within rounding.
    EXPECT_NEAR (rawValue (p, "ceiling"), row.ceiling, 1.0e-6f);
    EXPECT_EQ (rawValue (p, "release"), onGrid (p, "release", row.release));
    EXPECT_NEAR (rawValue (p, "release"), row.release, 1.0e-4f);
    EXPECT_EQ (rawValue (p, "autorel"), row.autoRelease);
    // No row has a true peak column because it is 1 in every preset.
    EXPECT_EQ (rawValue (p, "truepeak"), 1.0f);
    EXPECT_EQ (rawValue (p, "dither"), row.dither);
}

TEST (FactoryPresetTable, TenPresetsWithSevenPairsInFixedOrder)
{
    const auto presets = createFactoryPresets();
    ASSERT_EQ (presets.size(), 10u);

    std::set<juce::String> names;
    const char* pairOrder[] = { "mode", "threshold", "ceiling", "release", "autorel", "truepeak", "dither" };

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& row = factoryTable[i];
        const auto& preset = presets[i];
        EXPECT_EQ (preset.name, juce::String (row.name));
        names.insert (preset.name);

        // The true peak value 1.0 sits sixth, matching its place in pairOrder.
        const float values[] = { row.mode, row.threshold, row.ceiling, row.release, row.autoRelease, 1.0f, row.dither };
        ASSERT_EQ (preset.values.size(), 7u) << row.name;

        for (size_t k = 0; k < 7; ++k)
        {
            EXPECT_EQ (preset.values[k].first, juce::String (pairOrder[k])) << row.name;
            EXPECT_EQ (preset.values[k].second, values[k]) << row.name << " " << pairOrder[k];
        }
    }

    // The set drops duplicates, so a size of ten means all names are distinct.
    EXPECT_EQ (names.size(), 10u);
}

class FactoryPresetApply : public ::testing::TestWithParam<int> {};

TEST_P (FactoryPresetApply, GivesTheTableValuesWhateverTheControlsWereBefore)
{
    const auto index = GetParam();
    const auto& row = factoryTable[index];

    LimitProcessor fresh;
    // Checked on a fresh processor and on one whose controls were moved, so the preset must set
    // every parameter and not just those that differ from defaults.
    fresh.presetBank.applyFactoryPreset (index);
    expectPresetValues (fresh, row);
    EXPECT_EQ (fresh.presetBank.currentPresetName, juce::String (row.name));

    LimitProcessor moved;
    moveEveryControl (moved);
    moved.presetBank.applyFactoryPreset (index);
    expectPresetValues (moved, row);
    EXPECT_EQ (moved.presetBank.currentPresetName, juce::String (row.name));
}

INSTANTIATE_TEST_SUITE_P (EveryPreset, FactoryPresetApply, ::testing::Range (0, 10),
                          [] (const auto& testCase) { return juce::String (factoryTable[testCase.param].name).removeCharacters (" -").toStdString(); });

TEST (FactoryPresetApply, DefaultPresetEqualsANewProcessor)
{
    LimitProcessor fresh, moved;
    moveEveryControl (moved);
    moved.presetBank.currentPresetName = "Something";
    moved.presetBank.applyFactoryPreset (0);

    for (const auto* id : ParameterIds::all)
        EXPECT_EQ (rawValue (moved, id), rawValue (fresh, id)) << id;

    EXPECT_EQ (moved.presetBank.currentPresetName, juce::String ("Default"));
}

TEST (FactoryPresetApply, IndexOutsideTheTableChangesNothingNotEvenTheName)
{
    LimitProcessor p;
    moveEveryControl (p);
    p.presetBank.currentPresetName = "Mine";

    // Covers the range on both sides: below zero, just past the last index, and far past it.
    for (const int index : { -1, 10, 1000 })
    {
        p.presetBank.applyFactoryPreset (index);
        EXPECT_EQ (rawValue (p, "threshold"), onGrid (p, "threshold", -17.3f));
        EXPECT_EQ (rawValue (p, "dither"), 1.0f);
        EXPECT_EQ (p.presetBank.currentPresetName, juce::String ("Mine"));
    }
}

TEST (FactoryPresetApply, PairNamingNoParameterIsSkippedAndTheOthersApply)
{
    LimitProcessor p;
    // An unknown id goes first and a second threshold goes last. The later pair wins, snapped from
    // −6.04 to −6.0, and the unknown id does not stop the rest.
    p.presetBank.factoryPresets[1].values.insert (p.presetBank.factoryPresets[1].values.begin(), { "nosuchid", 5.0f });
    p.presetBank.factoryPresets[1].values.push_back ({ "threshold", -6.04f });

    p.presetBank.applyFactoryPreset (1);

    EXPECT_EQ (rawValue (p, "threshold"), onGrid (p, "threshold", -6.0f));
    // −1.0 is the ceiling of Record Safe, so the pairs after the unknown id were still applied.
    EXPECT_EQ (rawValue (p, "ceiling"), -1.0f);
    EXPECT_EQ (p.presetBank.currentPresetName, juce::String ("Record Safe"));
}

/** Records what a host sees of one parameter: gesture starts and ends and each value sent. */
struct HostView : juce::AudioProcessorParameter::Listener
{
    // Events in arrival order, with values as normalised numbers to four decimals.
    juce::StringArray events;

    void parameterValueChanged (int, float newValue) override { events.add (juce::String (newValue, 4)); }
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }
};

TEST (FactoryPresetApply, HostSeesTheDefaultThenThePresetValueEachInItsOwnGesture)
{
    LimitProcessor p;
    moveEveryControl (p);

    HostView threshold, dither;
    p.apvts.getParameter ("threshold")->addListener (&threshold);
    p.apvts.getParameter ("dither")->addListener (&dither);

    p.presetBank.applyFactoryPreset (6);  // Loud Club: threshold -10, dither off

    const auto thresholdPreset = juce::String (p.apvts.getParameter ("threshold")->convertTo0to1 (-10.0f), 4);
    // The default 0 dB is the top of threshold's range, so the reset sends normalised 1.0 before
    // the preset value.
    EXPECT_EQ (threshold.events.joinIntoString (" "), "begin 1.0000 end begin " + thresholdPreset + " end");
    // Dither goes from the moved 1 to its default 0 and then to the preset's 0. The second value
    // is sent even though it is unchanged.
    EXPECT_EQ (dither.events.joinIntoString (" "), juce::String ("begin 0.0000 end begin 0.0000 end"));

    // Removed while the listeners are still alive, so no parameter is left holding a pointer to a
    // destroyed HostView.
    p.apvts.getParameter ("threshold")->removeListener (&threshold);
    p.apvts.getParameter ("dither")->removeListener (&dither);
}
} // namespace
