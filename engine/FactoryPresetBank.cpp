#include "engine/FactoryPresetBank.h"

#include "engine/ProductInfo.h"
#include "engine/XmlGuard.h"
#include "platform/DocumentsFolder.h"
#include "platform/MakerFolder.h"
#include "platform/SafeFiles.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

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

        if (const auto withCase = pathA.compare (pathB); withCase != 0)
            return withCase;

        // Names that are not UTF-8 can decode alike; their bytes still differ.
        return std::strcmp (pathA.toRawUTF8(), pathB.toRawUTF8());
    }
};

/** A juce::String holding exactly these bytes. Building a String from bytes that are not UTF-8
    any other way re-encodes them (the file could no longer be opened) or, for some bytes, sizes
    the copy wrongly; this overload copies the bytes as they are. */
juce::String stringOfRawBytes (const char* begin, const char* end)
{
    juce::String result;
    result.appendCharPointer (juce::CharPointer_UTF8 (const_cast<char*> (begin)),
                              juce::CharPointer_UTF8 (const_cast<char*> (end)));
    return result;
}

/** Bytes as text to show and compare: UTF-8 where they are UTF-8, any other byte taken as the
    Latin-1 character of that value (what an older system most likely wrote). Always valid UTF-8,
    so a name made from a file name can go into the plug-in state. */
juce::String displayTextOf (const std::string& bytes)
{
    juce::String text;
    const auto* p = reinterpret_cast<const unsigned char*> (bytes.data());
    const auto* end = p + bytes.size();

    while (p < end)
    {
        const unsigned char lead = *p;
        int extra = 0;
        juce::juce_wchar lowest = 0;

        if (lead >= 0xC2 && lead <= 0xDF)      { extra = 1; lowest = 0x80; }
        else if (lead >= 0xE0 && lead <= 0xEF) { extra = 2; lowest = 0x800; }
        else if (lead >= 0xF0 && lead <= 0xF4) { extra = 3; lowest = 0x10000; }

        auto codePoint = (juce::juce_wchar) (lead & (0x3F >> extra));
        bool valid = lead < 0x80 || extra > 0;

        for (int i = 1; valid && i <= extra; ++i)
        {
            if (p + i >= end || (p[i] & 0xC0) != 0x80)
                valid = false;
            else
                codePoint = (codePoint << 6) | (p[i] & 0x3F);
        }

        if (valid && extra > 0 && (codePoint < lowest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)))
            valid = false;

        if (valid)
        {
            text += lead < 0x80 ? (juce::juce_wchar) lead : codePoint;
            p += 1 + extra;
        }
        else
        {
            text += (juce::juce_wchar) lead;
            ++p;
        }
    }

    return text;
}

/** The text cut to at most maxBytes of UTF-8, at a character boundary. */
juce::String limitToBytes (const juce::String& text, std::size_t maxBytes)
{
    if (text.getNumBytesAsUTF8() <= maxBytes)
        return text;

    auto end = text.getCharPointer();
    const auto start = end;

    while (! end.isEmpty() && (std::size_t) (end.getAddress() - start.getAddress()) + juce::CharPointer_UTF8::getBytesRequiredFor (*end) <= maxBytes)
        ++end;

    return juce::String (start, end);
}

/** Whether a directory entry's name ends in ".zelp" in any letter case, compared byte by byte,
    so a name that is not UTF-8 matches as well. */
bool hasPresetExtension (const char* name)
{
    const auto length = std::strlen (name);
    return length >= 5 && strncasecmp (name + length - 5, ".zelp", 5) == 0;
}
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
    // Read from the directory directly, on the names' bytes: JUCE's own matching steps through a
    // name as UTF-8 and misses (or over-reads) names that are not. Every entry but a folder is
    // listed, so a file that cannot be loaded is shown and stepped past, not hidden.
    const auto folder = getPresetsFolder();
    const std::string folderPath = folder.getFullPathName().toRawUTF8();
    juce::Array<juce::File> files;

    if (auto* directory = ::opendir (folderPath.c_str()))
    {
        while (const auto* entry = ::readdir (directory))
        {
            if (! hasPresetExtension (entry->d_name))
                continue;

            struct stat info {};
            if (::fstatat (::dirfd (directory), entry->d_name, &info, 0) == 0 && S_ISDIR (info.st_mode))
                continue;

            const auto path = folderPath + "/" + entry->d_name;
            files.add (juce::File (stringOfRawBytes (path.data(), path.data() + path.size())));
        }

        ::closedir (directory);
    }

    PresetFileOrder order;
    files.sort (order);
    return files;
}

juce::String FactoryPresetBank::presetNameOf (const juce::File& file)
{
    // As File::getFileNameWithoutExtension, on the bytes: everything after the last '/', less the
    // part from the last '.' when that is not the first character.
    const std::string path = file.getFullPathName().toRawUTF8();
    auto name = path.substr (path.rfind ('/') + 1);

    if (const auto dot = name.rfind ('.'); dot != std::string::npos && dot > 0)
        name.resize (dot);

    return displayTextOf (name);
}

bool FactoryPresetBank::loadPresetFile (const juce::File& file)
{
    // Only a regular file within the bound: a FIFO, a device, a folder or a huge file is refused
    // at once, without waiting and without reading it.
    const auto text = platform::readRegularTextFile (file, (std::size_t) maxPresetFileBytes);

    if (! text.has_value() || ! isSafeToParseAsXml (*text))
        return false;

    const auto document = juce::parseXML (*text);

    if (document == nullptr || ! document->hasTagName (presetRootTag))
        return false;

    for (const auto* child : document->getChildIterator())
    {
        if (! child->hasTagName ("P"))
            continue;

        if (auto* parameter = parameterState->getParameter (child->getStringAttribute ("id")))
            setParameterFromPlainValue (*parameter, readPlainValue (*child));
    }

    currentPresetName = presetNameOf (file);
    return true;
}

int FactoryPresetBank::findCurrentIndex (const juce::Array<juce::File>& files) const
{
    for (size_t i = 0; i < factoryPresets.size(); ++i)
        if (factoryPresets[i].name == currentPresetName)
            return (int) i;

    for (int i = 0; i < files.size(); ++i)
        if (presetNameOf (files.getReference (i)) == currentPresetName)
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
    const auto direction = delta < 0 ? -1 : 1;
    auto t = current >= 0 ? current + delta : 0;

    // A file that does not load (broken, gone, a FIFO) is stepped past in the same direction;
    // after one full round nothing is left to try and nothing has changed.
    for (int tried = 0; tried < total; ++tried, t += direction)
    {
        const auto target = (total + t % total) % total;

        if (target < numFactory)
        {
            applyFactoryPreset (target);
            return;
        }

        if (loadPresetFile (files.getReference (target - numFactory)))
            return;
    }
}

bool FactoryPresetBank::saveUserPreset (const juce::String& requestedName)
{
    const auto name = limitToBytes (juce::File::createLegalFileName (requestedName.trim()), maxPresetNameBytes);

    if (name.isEmpty() || parameterState == nullptr)
        return false;

    const auto document = createPresetDocument (*parameterState);
    const auto file = getPresetsFolder().getChildFile (name + presetExtension);

    // Through a temporary file that is hidden and does not end in the preset extension, moved
    // over the target only once it holds every byte: a failed save (a full disk, a read-only
    // folder) leaves any earlier file of that name whole, and a save cut short leaves nothing
    // that lists as a preset.
    if (! platform::replaceFileContent (file, document.toString()))
        return false;

    currentPresetName = name;
    return true;
}
