#include "FuzzCheck.h"
#include "FuzzEntries.h"
#include "FuzzFiles.h"

#include "app/SettingsFile.h"

#include <cstring>

namespace rirfuzz
{
void settingsFile (const std::uint8_t* data, std::size_t size)
{
    using Outcome = SettingsFile::Check::Outcome;

    const auto file = SettingsFile::getOptions().getDefaultFile();
    const auto aside = file.getSiblingFile (file.getFileName() + ".bad");
    RIR_FUZZ_CHECK (file.getParentDirectory().createDirectory());
    aside.deleteFile();
    RIR_FUZZ_CHECK (writeBytes (file, data, size));

    const auto check = SettingsFile::checkAndMoveAside (file);
    const bool passes = SettingsFile::findFault (data, size).isEmpty();

    // A regular file of ours is either kept or moved aside, as its bytes alone decide.
    RIR_FUZZ_CHECK (check.outcome == (passes ? Outcome::accepted : Outcome::movedAside));

    // Nothing is lost: the file, or the moved one, holds exactly the bytes written.
    const auto kept = passes ? file : aside;
    RIR_FUZZ_CHECK (check.keptAs == (passes ? juce::File() : aside));
    RIR_FUZZ_CHECK (kept.getSize() == (juce::int64) size);
    juce::MemoryBlock keptBytes;
    RIR_FUZZ_CHECK (kept.loadFileAsData (keptBytes));
    RIR_FUZZ_CHECK (keptBytes.getSize() == size && (size == 0 || std::memcmp (keptBytes.getData(), data, size) == 0));

    if (! passes)
    {
        // The path is free: the framework starts from defaults and reads nothing.
        RIR_FUZZ_CHECK (! file.exists());
        RIR_FUZZ_CHECK (juce::PropertiesFile (file, SettingsFile::getOptions()).getAllProperties().size() == 0);
        aside.deleteFile();
        return;
    }

    // An accepted file is one the framework reads in full (it would otherwise overwrite it with
    // defaults at the next save), and whose plug-in state decodes to the size its prefix gives.
    RIR_FUZZ_CHECK ((juce::int64) size <= SettingsFile::maxFileBytes);
    juce::PropertiesFile properties (file, SettingsFile::getOptions());
    RIR_FUZZ_CHECK (properties.isValidFile());

    const auto state = properties.getValue ("filterState");
    if (state.isNotEmpty())
    {
        RIR_FUZZ_CHECK (SettingsFile::isBase64Block (state, SettingsFile::maxStateBytes));
        juce::MemoryBlock block;
        RIR_FUZZ_CHECK (block.fromBase64Encoding (state));
        RIR_FUZZ_CHECK ((juce::int64) block.getSize() == state.upToFirstOccurrenceOf (".", false, false).getLargeIntValue());
    }
}
} // namespace rirfuzz
