/*
 * Checks the processor's seven parameters against a layout table: order, ids, names, ranges,
 * steps, defaults and the text shown for each default. It also checks value texts for decibels and
 * milliseconds, and that release's skew puts 80 ms at the middle of the normalised range. A
 * parameterised table checks snapping of plain values to the step and clamping to the range.
 */
#include <gtest/gtest.h>

#include "engine/LimitProcessor.h"
#include "engine/Parameters.h"

#include <cmath>
#include <ostream>

namespace
{
juce::RangedAudioParameter& parameterAt (LimitProcessor& p, int index)
{
    // getParameters lists parameters in layout order, so index 0 is threshold and index 2 is
    // release.
    return *dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[index]);
}

float rawValue (LimitProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }

struct LayoutRow
{
    const char* id;
    const char* name;
    // Range and default are in plain units; defaultText is what getText gives for the default.
    float start, end, interval, defaultPlain;
    const char* defaultText;
};

// The parameter list in layout order, with the texts the framework and our text functions show
// for each default.
const LayoutRow layout[] = {
    { "threshold", "Threshold",     -30.0f,    0.0f, 0.1f,  0.0f, "0.0 dB" },
    { "ceiling",   "Ceiling",       -12.0f,    0.0f, 0.1f, -1.0f, "\xe2\x88\x92" "1.0 dB" },
    { "release",   "Release",         1.0f, 1000.0f, 0.1f, 60.0f, "60 ms" },
    { "autorel",   "Auto Release",    0.0f,    1.0f, 1.0f,  1.0f, "On" },
    { "mode",      "Mode",            0.0f,    2.0f, 1.0f,  0.0f, "RECORD SAFE" },
    { "truepeak",  "True Peak",       0.0f,    1.0f, 1.0f,  1.0f, "On" },
    { "dither",    "Dither 16 bit",   0.0f,    1.0f, 1.0f,  0.0f, "Off" },
};

TEST (ParametersLayout, SevenParametersInOrderWithIdsNamesRangesAndDefaults)
{
    LimitProcessor p;
    ASSERT_EQ (p.getParameters().size(), 7);

    for (int i = 0; i < 7; ++i)
    {
        const auto& row = layout[i];
        auto& parameter = parameterAt (p, i);
        SCOPED_TRACE (row.id);

        EXPECT_EQ (parameter.getParameterID(), juce::String (row.id));
        EXPECT_EQ (parameter.getVersionHint(), 1);
        EXPECT_EQ (parameter.getName (100), juce::String (row.name));
        EXPECT_EQ (parameter.getLabel(), juce::String());
        EXPECT_TRUE (parameter.isAutomatable());
        EXPECT_FALSE (parameter.isMetaParameter());

        const auto& range = parameter.getNormalisableRange();
        EXPECT_EQ (range.start, row.start);
        EXPECT_EQ (range.end, row.end);
        EXPECT_EQ (range.interval, row.interval);
        EXPECT_FALSE (range.symmetricSkew);

        EXPECT_EQ (rawValue (p, row.id), row.defaultPlain);
        // getText takes a normalised value, which getDefaultValue returns. The expected text is
        // held as UTF-8 bytes and converted so non-ASCII characters compare correctly.
        EXPECT_EQ (parameter.getText (parameter.getDefaultValue(), 0), juce::String (juce::CharPointer_UTF8 (row.defaultText)));
    }
}

TEST (ParametersLayout, DecibelAndMillisecondParametersShowTheirValueTexts)
{
    LimitProcessor p;
    auto& threshold = parameterAt (p, 0);
    auto& release = parameterAt (p, 2);

    EXPECT_EQ (threshold.getText (threshold.convertTo0to1 (-6.0f), 0), formatDecibels (-6.0f));
    // From 10 ms up no decimal is shown, while below 10 ms one decimal is kept.
    EXPECT_EQ (release.getText (release.convertTo0to1 (10.5f), 0), juce::String ("10 ms"));
    EXPECT_EQ (release.getText (release.convertTo0to1 (9.9f), 0), juce::String ("9.9 ms"));
}

TEST (ParametersLayout, ReleaseSkewPutsEightyMillisecondsAtTheCentre)
{
    LimitProcessor p;
    auto& release = parameterAt (p, 2);

    // In JUCE the normalised value is ((x − 1) / 999)^skew. For 80 ms, (79 / 999)^0.2731822 gives
    // 0.5, and for 60 ms, (59 / 999)^0.2731822 gives about 0.4617.
    EXPECT_EQ (release.getNormalisableRange().skew, 0.2731822f);
    EXPECT_NEAR (release.convertTo0to1 (60.0f), 0.4617f, 0.0001f);
    EXPECT_NEAR (release.convertTo0to1 (10.0f), 0.276f, 0.001f);
    EXPECT_NEAR (release.convertTo0to1 (200.0f), 0.644f, 0.001f);

    struct { float normalised, plain; } cases[] = { { 0.0f, 1.0f }, { 0.5f, 80.0f }, { 1.0f, 1000.0f } };

    for (const auto& c : cases)
    {
        release.setValueNotifyingHost (c.normalised);
        // Exact equality holds because the value is snapped to the 0.1 step. At 0.5 the result is
        // exactly 80.
        EXPECT_EQ (rawValue (p, "release"), c.plain) << "normalised " << c.normalised;
    }
}

struct SnapCase
{
    const char* name;
    const char* id;
    float plain;
    float expected;
};
// Lets gtest print a case by its name in failure messages.
void PrintTo (const SnapCase& row, std::ostream* os) { *os << row.name; }

class ParametersSnap : public ::testing::TestWithParam<SnapCase> {};

TEST_P (ParametersSnap, PlainValueIsSnappedToTheStepAndClampedToTheRange)
{
    const auto& c = GetParam();
    LimitProcessor p;
    setParameterFromPlainValue (*p.apvts.getParameter (c.id), c.plain);

    const auto& range = p.apvts.getParameter (c.id)->getNormalisableRange();
    // The snapped equality checks the exact stored value, and the near check confirms that value
    // is the intended one.
    EXPECT_EQ (rawValue (p, c.id), range.snapToLegalValue (c.expected));
    EXPECT_NEAR (rawValue (p, c.id), c.expected, 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (Table, ParametersSnap, ::testing::Values (
    SnapCase { "thresholdToTenth",      "threshold", -6.04f,  -6.0f },
    SnapCase { "thresholdBelowRange",   "threshold", -31.0f, -30.0f },
    SnapCase { "ceilingAboveRange",     "ceiling",     5.0f,   0.0f },
    SnapCase { "modeToWholeIndex",      "mode",        1.4f,   1.0f },
    SnapCase { "releaseBelowRange",     "release",     0.0f,   1.0f },
    SnapCase { "notANumberCountsAsZero","threshold",   std::nanf (""), 0.0f }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
