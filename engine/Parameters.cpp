/*
 * Builds the layout of the seven parameters and the text and lookup helpers around it.
 * createParameterLayout gives the three float parameters formatDecibels or formatMilliseconds as
 * their display text, so the host shows the same strings as these functions. rawParameterValue and
 * modeLabels look a parameter up by id in a built state and throw when it is absent, so a wrong id
 * fails at the lookup.
 */
#include "engine/Parameters.h"

#include <cmath>
#include <stdexcept>

namespace
{
// Runs from start up to 0 dB in 0.1 dB steps with no skew: -30 .. 0 for the threshold, -12 .. 0
// for the ceiling.
juce::NormalisableRange<float> makeDecibelRange (float start)
{
    return { start, 0.0f, 0.1f, 1.0f };
}

juce::NormalisableRange<float> makeReleaseRange()
{
    // The range has 0.1 ms steps; the skew set below puts 80 ms at the middle of the normalised
    // range instead of about 500 ms.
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

    // All seven ids carry the same ParameterIds::version.
    const auto id = [] (const char* name) { return juce::ParameterID { name, ParameterIds::version }; };
    namespace ids = ParameterIds;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (ids::threshold), "Threshold",
                                                             makeDecibelRange (-30.0f), 0.0f, decibelAttributes));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (ids::ceiling), "Ceiling",
                                                             makeDecibelRange (-12.0f), -1.0f, decibelAttributes));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (ids::release), "Release",
                                                             makeReleaseRange(), 60.0f, millisecondAttributes));
    layout.add (std::make_unique<juce::AudioParameterBool> (id (ids::autoRelease), "Auto Release", true));
    // The choices in LimitMode order: the choice index is the mode.
    layout.add (std::make_unique<juce::AudioParameterChoice> (id (ids::mode), "Mode",
                                                              juce::StringArray { "RECORD SAFE", "MIX", "LOUD" },
                                                              (int) LimitMode::recordSafe));
    layout.add (std::make_unique<juce::AudioParameterBool> (id (ids::truePeak), "True Peak", true));
    layout.add (std::make_unique<juce::AudioParameterBool> (id (ids::dither), "Dither 16 bit", false));
    return layout;
}

// The reference points into the state's own atomic, so it stays valid only as long as that state.
std::atomic<float>& rawParameterValue (juce::AudioProcessorValueTreeState& state, const char* id)
{
    if (auto* raw = state.getRawParameterValue (id))
        return *raw;

    throw std::invalid_argument (std::string ("no parameter with the id ") + id);
}

juce::StringArray modeLabels (const juce::AudioProcessorValueTreeState& state)
{
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (state.getParameter (ParameterIds::mode)))
        return choice->choices;

    throw std::invalid_argument ("no choice parameter with the mode id");
}

const juce::String& minusSign()
{
    // A function-local static is built once, on the first call, and the language makes that first
    // construction safe across threads.
    static const juce::String sign = juce::String::charToString ((juce::juce_wchar) 0x2212);
    return sign;
}

juce::String formatDecibels (float value)
{
    // The comparison is in single precision: the float 0.05 lies slightly above 0.05, so -0.05 stays "−0.1 dB".
    if (std::abs (value) < 0.05f)
        value = 0.0f;

    // Only the magnitude is formatted, so the sign added below can be U+2212 or "+": -6.04 gives
    // "6.0", then "−6.0 dB".
    const auto magnitude = juce::String ((double) std::abs (value), 1);

    if (value < 0.0f)
        return minusSign() + magnitude + " dB";

    if (value > 0.0f)
        return "+" + magnitude + " dB";

    // Zero has no sign, which includes values snapped above: -0.04 gives "0.0 dB".
    return magnitude + " dB";
}

juce::String formatMilliseconds (float value)
{
    // One decimal below 10, so 9.94 gives "9.9 ms".
    if (value < 10.0f)
        return juce::String ((double) value, 1) + " ms";

    // roundToInt rounds halves to even: 10.5 gives 10, 11.5 gives 12.
    return juce::String (juce::roundToInt (value)) + " ms";
}
