/*
 * Checks LimitProcessor's contract with the host: identity answers from createPluginFilter,
 * factory programs and accepted bus layouts. It also checks the parameter snapshot that
 * processBlock takes, empty blocks and extra channels. When RIR_COUNT_ALLOCATIONS is set, it
 * checks that processBlock allocates nothing. Raw parameter atomics are written directly, and the
 * settings are read back from p.engine.settings after one processBlock.
 */
#include <gtest/gtest.h>

#include "engine/LimitProcessor.h"
#include "engine/ParameterIds.h"
#include "support/AllocationCounter.h"

#include <memory>
#include <ostream>

namespace
{
juce::AudioBuffer<float> filledBuffer (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);
    return buffer;
}

void processOnce (LimitProcessor& p, juce::AudioBuffer<float>& buffer)
{
    // processBlock needs a MidiBuffer, so an empty one is passed.
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

TEST (ProcessorIdentity, AnswersTheHostsQuestions)
{
    // The processor is created through the factory function a host calls, and dynamic_cast
    // confirms its type.
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    auto* p = dynamic_cast<LimitProcessor*> (created.get());
    ASSERT_NE (p, nullptr);

    EXPECT_EQ (p->getName(), juce::String ("RIR-EVARE"));
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_TRUE (p->hasEditor());
    EXPECT_EQ (p->getTotalNumInputChannels(), 2);
    EXPECT_EQ (p->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p->getBus (true, 0)->getName(), juce::String ("Input"));
    EXPECT_EQ (p->getBus (false, 0)->getName(), juce::String ("Output"));
    EXPECT_EQ (p->apvts.state.getType().toString(), juce::String ("RIREVARE"));
    EXPECT_EQ (p->presetBank.currentPresetName, juce::String ("Default"));
}

TEST (ProcessorPrograms, AreTheFactoryPresets)
{
    LimitProcessor p;
    ASSERT_EQ (p.getNumPrograms(), 10);
    EXPECT_EQ (p.getProgramName (0), juce::String ("Default"));
    EXPECT_EQ (p.getProgramName (9), juce::String ("Gentle Glue"));
    // Indices out of range, on either side, give an empty name.
    EXPECT_EQ (p.getProgramName (10), juce::String());
    EXPECT_EQ (p.getProgramName (-1), juce::String());

    p.setCurrentProgram (3);
    EXPECT_EQ (p.presetBank.currentPresetName, juce::String ("Beat Master Clean"));
    EXPECT_EQ (p.apvts.getRawParameterValue (ParameterIds::threshold)->load(), -6.0f);
    // Selecting program 3 applies its name and values, but the current program still reads 0.
    EXPECT_EQ (p.getCurrentProgram(), 0);

    // An out-of-range program is ignored, so the previous name stays.
    p.setCurrentProgram (10);
    EXPECT_EQ (p.presetBank.currentPresetName, juce::String ("Beat Master Clean"));

    p.changeProgramName (3, "Renamed");
    // Renaming is ignored, so the factory name stays.
    EXPECT_EQ (p.getProgramName (3), juce::String ("Beat Master Clean"));
}

struct LayoutCase
{
    const char* name;
    // Each array lists buses, and an empty array means no bus on that side.
    juce::Array<juce::AudioChannelSet> inputs, outputs;
    bool accepted;
};
void PrintTo (const LayoutCase& row, std::ostream* os) { *os << row.name; }

class ProcessorBusLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P (ProcessorBusLayout, OnlyMonoToMonoAndStereoToStereo)
{
    const auto& c = GetParam();
    LimitProcessor p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = c.inputs;
    layout.outputBuses = c.outputs;
    EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted);
}

using Set = juce::AudioChannelSet;
INSTANTIATE_TEST_SUITE_P (Table, ProcessorBusLayout, ::testing::Values (
    LayoutCase { "monoToMono",       { Set::mono() },         { Set::mono() },         true },
    LayoutCase { "stereoToStereo",   { Set::stereo() },       { Set::stereo() },       true },
    LayoutCase { "monoToStereo",     { Set::mono() },         { Set::stereo() },       false },
    LayoutCase { "stereoToMono",     { Set::stereo() },       { Set::mono() },         false },
    LayoutCase { "noMainInput",      {},                      { Set::stereo() },       false },
    LayoutCase { "disabledInput",    { Set::disabled() },     { Set::stereo() },       false },
    LayoutCase { "nothingAtAll",     {},                      {},                      false },
    LayoutCase { "surroundBoth",     { Set::create5point1() },{ Set::create5point1() },false },
    LayoutCase { "quadBoth",         { Set::quadraphonic() }, { Set::quadraphonic() }, false }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

struct SnapshotCase
{
    const char* name;
    float rawMode, rawSwitch;
    int mode;
    bool switchOn;
};
void PrintTo (const SnapshotCase& row, std::ostream* os) { *os << row.name; }

class ProcessorSnapshot : public ::testing::TestWithParam<SnapshotCase> {};

// The raw values are written directly, as only a host could leave them between steps.
TEST_P (ProcessorSnapshot, RoundsTheModeHalfToEvenAndSwitchesStrictlyAboveHalf)
{
    const auto& c = GetParam();
    LimitProcessor p;
    // Storing into the atomic skips the parameter's range and step, so values between steps reach
    // the snapshot.
    p.apvts.getRawParameterValue (ParameterIds::mode)->store (c.rawMode);
    for (const auto* id : { ParameterIds::autoRelease, ParameterIds::truePeak, ParameterIds::dither })
        p.apvts.getRawParameterValue (id)->store (c.rawSwitch);
    p.apvts.getRawParameterValue (ParameterIds::threshold)->store (-7.5f);
    p.apvts.getRawParameterValue (ParameterIds::ceiling)->store (-2.5f);
    p.apvts.getRawParameterValue (ParameterIds::release)->store (123.4f);

    auto buffer = filledBuffer (2, 64, 0.0f);
    processOnce (p, buffer);

    EXPECT_EQ (p.engine.settings.mode, c.mode);
    EXPECT_EQ (p.engine.settings.autoRelease, c.switchOn);
    EXPECT_EQ (p.engine.settings.truePeak, c.switchOn);
    EXPECT_EQ (p.engine.settings.dither, c.switchOn);
    EXPECT_EQ (p.engine.settings.thresholdDb, -7.5f);
    EXPECT_EQ (p.engine.settings.ceilingDb, -2.5f);
    EXPECT_EQ (p.engine.settings.releaseMs, 123.4f);
}

// The mode rounds half to even: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2, and 0.6 and 1.4 give 1. A
// switch turns on only above 0.5, so 0.5 is off and 0.51 is on.
INSTANTIATE_TEST_SUITE_P (Table, ProcessorSnapshot, ::testing::Values (
    SnapshotCase { "halfGoesToRecordSafe", 0.5f, 0.5f,  0, false },
    SnapshotCase { "oneAndHalfGoesToLoud", 1.5f, 0.51f, 2, true },
    SnapshotCase { "twoAndHalfStaysLoud",  2.5f, 1.0f,  2, true },
    SnapshotCase { "nearOneIsMix",         0.6f, 0.0f,  1, false },
    SnapshotCase { "belowHalfIsMix",       1.4f, 0.49f, 1, false }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (ProcessorBlock, EmptyBlockTakesNoSnapshot)
{
    LimitProcessor p;
    p.apvts.getRawParameterValue (ParameterIds::threshold)->store (-9.0f);

    juce::AudioBuffer<float> empty (2, 0);
    processOnce (p, empty);
    // The raw -9 was never read, so the settings still hold the default threshold of 0.
    EXPECT_EQ (p.engine.settings.thresholdDb, 0.0f);
}

TEST (ProcessorBlock, ChannelsFromTheInputCountUpAreCleared)
{
    LimitProcessor p;
    p.prepareToPlay (48000.0, 256);

    // Four channels on a stereo processor: channels 2 and 3 must come out silent, although they
    // held 0.25.
    auto buffer = filledBuffer (4, 256, 0.25f);
    processOnce (p, buffer);

    for (int c = 2; c < 4; ++c)
        EXPECT_EQ (buffer.getMagnitude (c, 0, 256), 0.0f) << "channel " << c;
}

#if RIR_COUNT_ALLOCATIONS
TEST (ProcessorRealTime, ProcessBlockAllocatesNothingEvenForALargerBlockThanAnnounced)
{
    LimitProcessor p;
    p.prepareToPlay (48000.0, 256);

    auto announced = filledBuffer (2, 256, 0.9f);
    // This block is larger than the 256 announced in prepareToPlay.
    auto larger = filledBuffer (2, 1000, 0.9f);
    auto extraChannels = filledBuffer (4, 256, 0.9f);
    juce::MidiBuffer midi;

    // Presets 6 and 8 are tried: LOUD with true peak, then MIX with dither.
    for (const int preset : { 6, 8 })
    {
        p.setCurrentProgram (preset);  // LOUD with true peak, then MIX with dither

        // The counter is created after setCurrentProgram, so it counts only the three processBlock
        // calls.
        ScopedAllocationCounter counter;
        p.processBlock (announced, midi);
        p.processBlock (larger, midi);
        p.processBlock (extraChannels, midi);
        EXPECT_EQ (counter.allocations(), 0u);
        EXPECT_EQ (counter.frees(), 0u);
    }
}
#endif
} // namespace
