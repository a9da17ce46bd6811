#include "FuzzEntries.h"
#include "ProcessorChecks.h"

#include "engine/XmlGuard.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace rirfuzz
{
namespace
{
// The XML text of a state block as the framework's binary wrapper defines it: more than 8 bytes,
// the magic "VC2!", a length above 0 read as a signed 32-bit number, then that many bytes or as
// many as are present. Empty when the block is no such wrapper.
juce::String wrappedText (const std::uint8_t* data, std::size_t size)
{
    if (size <= 8)
        return {};

    std::uint32_t magic = 0, length = 0;
    std::memcpy (&magic, data, 4);
    std::memcpy (&length, data + 4, 4);
    if (magic != 0x21324356u || (std::int32_t) length <= 0)
        return {};

    return juce::String::fromUTF8 (reinterpret_cast<const char*> (data + 8),
                                   (int) std::min<std::size_t> (size - 8, length));
}

// Whether a restore may take this block: a wrapped text that is safe to parse, parses, and has
// the parameter state's type as its root tag in any letter case.
bool isRestorable (const std::uint8_t* data, std::size_t size, const juce::Identifier& stateType)
{
    const auto text = wrappedText (data, size);
    if (text.isEmpty() || ! isSafeToParseAsXml (text))
        return false;

    const auto xml = juce::parseXML (text);
    return xml != nullptr && xml->hasTagName (stateType.toString());
}
} // namespace

void stateBlock (const std::uint8_t* data, std::size_t size)
{
    // Host state blocks carry a signed 32-bit size.
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return;

    // A fresh processor per input, moved away from its defaults by a factory preset chosen by the
    // input's length, so "unchanged" is checked against more than one starting state.
    LimitProcessor processor;
    processor.setCurrentProgram ((int) (size % 10));
    const auto stateType = processor.apvts.state.getType();

    const auto before = savedState (processor);
    processor.setStateInformation (data, (int) size);
    const auto after = savedState (processor);

    if (! isRestorable (data, size, stateType))
    {
        // Refused whole: not one parameter, not the preset name.
        RIR_FUZZ_CHECK (after == before);
        return;
    }

    checkParametersLegal (processor);

    // What a restored processor saves brings another processor to the same parameter values and
    // preset name. (Not necessarily to the same bytes: the framework writes a parameter's value
    // back into the state only when the parameter changed, so a restored out-of-range text for a
    // parameter that already held the clamped value is saved again as it was read.)
    LimitProcessor again;
    again.setStateInformation (after.getData(), (int) after.getSize());
    RIR_FUZZ_CHECK (again.presetBank.currentPresetName == processor.presetBank.currentPresetName);
    const auto& restored = processor.getParameters();
    const auto& restoredAgain = again.getParameters();
    RIR_FUZZ_CHECK (restored.size() == restoredAgain.size());
    for (int i = 0; i < restored.size(); ++i)
    {
        if (restored[i]->getValue() != restoredAgain[i]->getValue())
            std::fprintf (stderr, "%s: %.9g restored, %.9g restored again from\n%s\n", restored[i]->getName (100).toRawUTF8(),
                          (double) restored[i]->getValue(), (double) restoredAgain[i]->getValue(),
                          wrappedText (static_cast<const std::uint8_t*> (after.getData()), after.getSize()).toRawUTF8());
        RIR_FUZZ_CHECK (restored[i]->getValue() == restoredAgain[i]->getValue());
    }

    checkProcessesFinite (processor);
}
} // namespace rirfuzz
