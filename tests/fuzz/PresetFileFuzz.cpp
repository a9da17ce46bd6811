#include "FuzzEntries.h"
#include "FuzzFiles.h"
#include "ProcessorChecks.h"

#include "engine/XmlGuard.h"

namespace rirfuzz
{
void presetFile (const std::uint8_t* data, std::size_t size)
{
    LimitProcessor processor;
    processor.setCurrentProgram ((int) (size % 10));

    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                          .getChildFile ("Fuzz Preset.zelp");
    RIR_FUZZ_CHECK (writeBytes (file, data, size));

    const auto before = savedState (processor);
    const bool loaded = processor.presetBank.loadPresetFile (file);
    const auto after = savedState (processor);

    // A text that is safe to parse is a preset exactly when it parses with the root ZELPRESET in
    // any letter case; an unsafe text (a document type declaration, deep nesting) is refused.
    const auto text = file.loadFileAsString();
    bool acceptable = false;
    if (isSafeToParseAsXml (text))
    {
        const auto xml = juce::parseXML (text);
        acceptable = xml != nullptr && xml->hasTagName ("ZELPRESET");
    }
    RIR_FUZZ_CHECK (loaded == acceptable);

    if (! loaded)
    {
        // Refused whole: not one parameter, not the preset name.
        RIR_FUZZ_CHECK (after == before);
        return;
    }

    RIR_FUZZ_CHECK (processor.presetBank.currentPresetName == "Fuzz Preset");
    checkParametersLegal (processor);
    checkProcessesFinite (processor);
}
} // namespace rirfuzz
