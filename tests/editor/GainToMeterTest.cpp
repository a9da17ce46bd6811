/*
 * Checks gainToMeter against a table of named gains with a -48 dB floor, each row run through one
 * parameterised test and expected within 1e-4. The rows show a mapping linear in decibels from 0
 * at the floor to 1 at full scale, clamped at both ends.
 */
#include "editor/GainToMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace
{
struct MeterCase { const char* name; float gain; float expected; };
// Makes gtest print a failing row by its name.
void PrintTo (const MeterCase& row, std::ostream* os) { *os << row.name; }

class GainToMeterTable : public ::testing::TestWithParam<MeterCase> {};

TEST_P (GainToMeterTable, MapsGainLinearInDecibelsFromMinus48)
{
    const auto& c = GetParam();
    // For example, -12 dB gives (-12 + 48) / 48 = 0.75.
    EXPECT_NEAR (gainToMeter (c.gain, -48.0f), c.expected, 1.0e-4f);
}

// Silence, negative gains and gains at or below the floor give 0; gains above full scale give 1.
INSTANTIATE_TEST_SUITE_P (Table, GainToMeterTable, ::testing::Values (
    MeterCase { "fullScale",        1.0f,                              1.0f },
    MeterCase { "minus24dB",        0.0631f,                           0.49996f },
    MeterCase { "minus12dB",        std::pow (10.0f, -12.0f / 20.0f),  0.75f },
    MeterCase { "silence",          0.0f,                              0.0f },
    MeterCase { "negativeGain",     -0.5f,                             0.0f },
    MeterCase { "aboveFullScale",   2.0f,                              1.0f },
    MeterCase { "atFloor",          std::pow (10.0f, -48.0f / 20.0f),  0.0f },
    MeterCase { "belowFloor",       std::pow (10.0f, -60.0f / 20.0f),  0.0f }),
    [] (const auto& row) { return std::string (row.param.name); });
} // namespace
