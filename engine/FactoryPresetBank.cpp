#include "engine/FactoryPresetBank.h"

#include "engine/ProductInfo.h"
#include "engine/XmlGuard.h"
#include "platform/DocumentsFolder.h"
#include "platform/MakerFolder.h"

#include <cfloat>
#include <cmath>

namespace
{
const juce::String presetExtension { ".zelp" };
const juce::String presetRootTag { "ZELPRESET" };

float plainValueOf (const juce::RangedAudioParameter& parameter, float normalised)
{
    const auto& range = parameter.getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
}

/** A file's "v" text as a float: the leading number of the text, 0 when there is none; values
    beyond the float range become the largest float of their sign before the range clamps them. */
float readPlainValue (const juce::XmlElement& element)
{
    const auto value = element.getDoubleAttribute ("v", 0.0);
    return std::isnan (value) ? 0.0f : (float) juce::jlimit ((double) -FLT_MAX, (double) FLT_MAX, value);
}

/** The preset document: root "ZELPRESET" product="RIR-EVARE" and one "P" (id, v) per parameter
    in the processor's parameter order. */
juce::XmlElement createPresetDocument (juce::AudioProcessorValueTreeState& state)
{
    juce::XmlElement root (presetRootTag);
    root.setAttribute ("product", ProductInfo::name);

    for (auto* parameter : state.processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            auto* child = root.createNewChildElement ("P");
            child->setAttribute ("id", ranged->getParameterID());
            child->setAttribute ("v", (double) plainValueOf (*ranged, ranged->getValue()));
        }
    }

    return root;
}

struct PresetFileOrder
{
    static int compareElements (const juce::File& a, const juce::File& b)
    {
        const auto& pathA = a.getFullPathName();
        const auto& pathB = b.getFullPathName();

        if (const auto ignoringCase = pathA.compareIgnoreCase (pathB); ignoringCase != 0)
            return ignoringCase;

        return pathA.compare (pathB);
    }
};
} // namespace

void setParameterFromPlainValue (juce::RangedAudioParameter& parameter, float plainValue)
{
    if (std::isnan (plainValue))
        plainValue = 0.0f;

    const auto& range = parameter.getNormalisableRange();

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
    parameter.endChangeGesture();
}

FactoryPresetBank::FactoryPresetBank (juce::AudioProcessorValueTreeState* state, std::vector<FactoryPreset> presets)
    : parameterState (state), factoryPresets (std::move (presets))
{
}

void FactoryPresetBank::applyFactoryPreset (int index)
{
    if (index < 0 || index >= (int) factoryPresets.size())
        return;

    for (auto* parameter : parameterState->processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            setParameterFromPlainValue (*ranged, plainValueOf (*ranged, ranged->getDefaultValue()));

    const auto& preset = factoryPresets[(size_t) index];

    for (const auto& [id, value] : preset.values)
        if (auto* parameter = parameterState->getParameter (id))
            setParameterFromPlainValue (*parameter, value);

    currentPresetName = preset.name;
}

juce::File FactoryPresetBank::getPresetsFolder()
{
    // With no documents folder the base is empty and the names land at the file-system root,
    // where creating them normally fails: the listing is then empty and saves fail.
    const auto productFolder = platform::getDocumentsFolder()
                                   .getChildFile (platform::makerFolderName)
                                   .getChildFile (ProductInfo::name);
    productFolder.createDirectory();

    const auto presets = productFolder.getChildFile ("Presets");
    presets.createDirectory();
    return presets;
}

juce::Array<juce::File> FactoryPresetBank::findUserPresets()
{
    // JUCE matches wildcards with case on Linux; preset files match in any case.
    auto files = getPresetsFolder().findChildFiles (juce::File::findFiles, false, "*");
    files.removeIf ([] (const juce::File& f) { return ! f.getFileName().matchesWildcard ("*" + presetExtension, true); });

    PresetFileOrder order;
    files.sort (order);
    return files;
}

bool FactoryPresetBank::loadPresetFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maxPresetFileBytes)
        return false;

    const auto text = file.loadFileAsString();

    if (! isSafeToParseAsXml (text))
        return false;

    const auto document = juce::parseXML (text);

    if (document == nullptr || ! document->hasTagName (presetRootTag))
        return false;

    for (const auto* child : document->getChildIterator())
    {
        if (! child->hasTagName ("P"))
            continue;

        if (auto* parameter = parameterState->getParameter (child->getStringAttribute ("id")))
            setParameterFromPlainValue (*parameter, readPlainValue (*child));
    }

    currentPresetName = file.getFileNameWithoutExtension();
    return true;
}

int FactoryPresetBank::findCurrentIndex (const juce::Array<juce::File>& files) const
{
    for (size_t i = 0; i < factoryPresets.size(); ++i)
        if (factoryPresets[i].name == currentPresetName)
            return (int) i;

    for (int i = 0; i < files.size(); ++i)
        if (files.getReference (i).getFileNameWithoutExtension() == currentPresetName)
            return (int) factoryPresets.size() + i;

    return -1;
}

void FactoryPresetBank::stepPreset (int delta)
{
    const auto files = findUserPresets();
    const auto numFactory = (int) factoryPresets.size();
    const auto total = numFactory + files.size();

    if (total == 0)
        return;

    const auto current = findCurrentIndex (files);
    const auto t = current >= 0 ? current + delta : 0;
    const auto target = (total + t % total) % total;

    if (target < numFactory)
        applyFactoryPreset (target);
    else
        loadPresetFile (files.getReference (target - numFactory));
}

bool FactoryPresetBank::saveUserPreset (const juce::String& requestedName)
{
    const auto name = juce::File::createLegalFileName (requestedName.trim());

    if (name.isEmpty() || parameterState == nullptr)
        return false;

    const auto document = createPresetDocument (*parameterState);
    const auto file = getPresetsFolder().getChildFile (name + presetExtension);

    // writeTo writes a temporary file beside the target and moves it over the target, so a
    // failed save leaves any earlier file of that name whole.
    if (! document.writeTo (file))
        return false;

    currentPresetName = name;
    return true;
}
