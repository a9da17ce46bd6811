#include "engine/Parameters.h"

#include <cmath>

namespace
{
// U+2212 MINUS SIGN, the sign of every negative number the user sees.
constexpr const char* minusSign = "\xe2\x88\x92";

juce::NormalisableRange<float> makeDecibelRange (float start)
{
    return { start, 0.0f, 0.1f, 1.0f };
}

juce::NormalisableRange<float> makeReleaseRange()
{
    juce::NormalisableRange<float> range { 1.0f, 1000.0f, 0.1f, 1.0f };
    // Computed in single precision, as the range does it: skew = ln 0.5 / ln (79 / 999), about 0.2731822.
    range.setSkewForCentre (80.0f);
    return range;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    const auto decibelAttributes = juce::AudioParameterFloatAttributes()
                                       .withStringFromValueFunction ([] (float v, int) { return formatDecibels (v); });
    const auto millisecondAttributes = juce::AudioParameterFloatAttributes()
                                           .withStringFromValueFunction ([] (float v, int) { return formatMilliseconds (v); });

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "threshold", 1 }, "Threshold",
                                                             makeDecibelRange (-30.0f), 0.0f, decibelAttributes));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "ceiling", 1 }, "Ceiling",
                                                             makeDecibelRange (-12.0f), -1.0f, decibelAttributes));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "release", 1 }, "Release",
                                                             makeReleaseRange(), 60.0f, millisecondAttributes));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "autorel", 1 }, "Auto Release", true));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode",
                                                              juce::StringArray { "RECORD SAFE", "MIX", "LOUD" }, 0));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "truepeak", 1 }, "True Peak", true));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "dither", 1 }, "Dither 16 bit", false));
    return layout;
}

juce::String formatDecibels (float value)
{
    // The comparison is in single precision: the float 0.05 lies slightly above 0.05, so -0.05 stays "−0.1 dB".
    if (std::abs (value) < 0.05f)
        value = 0.0f;

    const auto magnitude = juce::String ((double) std::abs (value), 1);

    if (value < 0.0f)
        return juce::String (juce::CharPointer_UTF8 (minusSign)) + magnitude + " dB";

    if (value > 0.0f)
        return "+" + magnitude + " dB";

    return magnitude + " dB";
}

juce::String formatMilliseconds (float value)
{
    if (value < 10.0f)
        return juce::String ((double) value, 1) + " ms";

    // roundToInt rounds halves to even: 10.5 gives 10, 11.5 gives 12.
    return juce::String (juce::roundToInt (value)) + " ms";
}
