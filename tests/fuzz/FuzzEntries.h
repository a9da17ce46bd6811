#pragma once

#include <cstddef>
#include <cstdint>

/** The fuzz entry points. Each takes one input of any bytes, feeds it to one of the product's
    readers and checks the reader's promises, aborting through RIR_FUZZ_CHECK when one breaks.
    The libFuzzer executables (tests/fuzz, RIR_SANITIZE=fuzzer) call them for every generated
    input; the normal test suite replays the seed corpora and every kept crash input through
    them. Message thread; the entries that touch files work under HOME, which the caller points
    at a temporary folder. */
namespace rirfuzz
{
/** Bytes as a host's state block for LimitProcessor::setStateInformation: a block that is not a
    restorable state leaves the processor's saved state byte for byte as it was; a restored one
    leaves every parameter legal, saves and restores to itself and processes to finite samples. */
void stateBlock (const std::uint8_t* data, std::size_t size);

/** Bytes as a user preset file for FactoryPresetBank::loadPresetFile: loaded exactly when it is
    a safely parseable XML document with the root ZELPRESET; refused ones change nothing, loaded
    ones make the file's name current and leave every parameter legal. */
void presetFile (const std::uint8_t* data, std::size_t size);

/** Bytes as the theme file: zel::loadThemeFile must choose light exactly for the trimmed word
    "light" in any case and dark for anything else, and leave the flag alone for a file of more
    than zel::maxThemeFileBytes. */
void themeFile (const std::uint8_t* data, std::size_t size);

/** Bytes as the window-size file: an editor opened on it takes the width it names when that is
    within 660..1760 (1100 otherwise, and for a file beyond the window file's bound) at the
    1100:700 ratio, and leaves the file as it was. */
void windowSizeFile (const std::uint8_t* data, std::size_t size);

/** Bytes as the standalone's settings file for SettingsFile::checkAndMoveAside: kept exactly
    when SettingsFile::findFault passes the bytes, else moved aside whole; nothing is lost; a kept
    file is one JUCE's PropertiesFile reads in full, with a filterState that decodes to the size
    its prefix declares. */
void settingsFile (const std::uint8_t* data, std::size_t size);
} // namespace rirfuzz
