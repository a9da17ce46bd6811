/*
 * Checks the exact text that formatDecibels and formatMilliseconds produce, using gtest tables
 * whose rows name their own tests through caseName and PrintTo. Decibel expectations are written
 * with ASCII hyphens and pass through withTypographicMinus before they are compared. A separate
 * byte-level test checks that the minus sits directly before the digits as raw UTF-8.
 */
#include <gtest/gtest.h>

#include "engine/Parameters.h"

#include <ostream>

namespace
{
// Expected texts are written with "-" for readability and turned into U+2212 here, so a plain
// hyphen in the output would still fail.
juce::String withTypographicMinus (const char* text)
{
    // Every '-' in the text is replaced, so an expected string may use a hyphen only where a minus
    // sign belongs.
    return juce::String (text).replace ("-", juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")));
}

struct TextCase
{
    const char* name;
    float value;
    const char* expected;
};
// gtest prints only the row name for a failing or listed case, not the raw bytes of the struct.
void PrintTo (const TextCase& row, std::ostream* os) { *os << row.name; }

// The row name becomes the test name, so each name in a table must be unique and made only of
// letters, digits or underscores.
std::string caseName (const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; }

class DecibelText : public ::testing::TestWithParam<TextCase> {};

TEST_P (DecibelText, IsExact)
{
    const auto& c = GetParam();
    EXPECT_EQ (formatDecibels (c.value), withTypographicMinus (c.expected));
}

// A value that shows as 0.0 carries no sign, whether it is -0.049, 0.04 or -0.0. Any other shown
// value gets a minus or a plus, for example -0.05 showing as -0.1.
INSTANTIATE_TEST_SUITE_P (Table, DecibelText, ::testing::Values (
    TextCase { "justAboveMinusHalfTenthIsZero", -0.049f, "0.0 dB" },
    TextCase { "smallPositiveHasNoSign",         0.04f,  "0.0 dB" },
    TextCase { "minusFloatPointZeroFiveRoundsUp", -0.05f, "-0.1 dB" },
    TextCase { "minusPointThree",                -0.3f,  "-0.3 dB" },
    TextCase { "minusOne",                       -1.0f,  "-1.0 dB" },
    TextCase { "minusThirty",                    -30.0f, "-30.0 dB" },
    TextCase { "positiveGetsPlus",                2.5f,  "+2.5 dB" },
    TextCase { "negativeZeroHasNoSign",          -0.0f,  "0.0 dB" }),
    caseName);

class MillisecondText : public ::testing::TestWithParam<TextCase> {};

TEST_P (MillisecondText, IsExact)
{
    const auto& c = GetParam();
    EXPECT_EQ (formatMilliseconds (c.value), juce::String (c.expected));
}

// Below 10 the text keeps one decimal, even when rounding reaches 10.0 (9.96 gives "10.0 ms").
// From 10 up it is whole and ties go to the even number: 10.5 gives 10 and 11.5 gives 12, both
// exact in float.
INSTANTIATE_TEST_SUITE_P (Table, MillisecondText, ::testing::Values (
    TextCase { "one",                        1.0f,    "1.0 ms" },
    TextCase { "belowTenKeepsOneDecimal",    9.9f,    "9.9 ms" },
    TextCase { "belowTenRoundsUpToTenPoint", 9.96f,   "10.0 ms" },
    TextCase { "tenIsWhole",                 10.0f,   "10 ms" },
    TextCase { "tieGoesDownToEven",          10.5f,   "10 ms" },
    TextCase { "tieGoesUpToEven",            11.5f,   "12 ms" },
    TextCase { "thousand",                   1000.0f, "1000 ms" }),
    caseName);

// Comparing raw bytes catches a sign that only looks right, or a space between the sign and the
// digits.
TEST (DecibelTextBytes, MinusIsUtf8MinusSignDirectlyBeforeTheDigits)
{
    const auto text = formatDecibels (-6.0f);
    const auto* bytes = text.toRawUTF8();
    EXPECT_STREQ (bytes, "\xe2\x88\x92" "6.0 dB");
}
} // namespace
