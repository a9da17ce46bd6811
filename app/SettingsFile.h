#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

/** The standalone application's settings file, ~/.config/RIR-EVARE.settings: JUCE's
    PropertiesFile as XML, written by the framework's standalone window ("filterState" holds the
    plug-in state as MemoryBlock::toBase64Encoding text, "audioSetup" the device set-up as a child
    element, then "shouldMuteInput", "windowX", "windowY", "lastStateFile").

    The framework reads this file with no bound at all: it blocks in open() on a FIFO, reads a
    link to /dev/zero until memory runs out, overflows the stack on deeply nested elements, and
    allocates whatever size a filterState's "size." prefix claims. The application checks the
    file here first and hands the framework only a file that passed; a refused file is moved
    aside, never deleted, and the application starts with default settings.

    Message thread; no state of its own. Nothing here ever blocks on the file: a file that is not
    regular is never opened. */
namespace SettingsFile
{
/** The most bytes a settings file may hold. What the framework writes is about 1 KB: the state,
    the device set-up and a file path or two, each path at most 4 KB before XML escaping. */
inline constexpr juce::int64 maxFileBytes = 64 * 1024;

/** The most bytes a filterState may declare. The processor's state is a few hundred bytes: seven
    parameters and a preset name. */
inline constexpr juce::int64 maxStateBytes = 16 * 1024;

/** The framework's storage options for the application, as its stock standalone used them:
    ~/.config/<product name>.settings, as XML; except that PropertiesFile never saves the file
    itself (doNotSave): the application writes it with write(). */
juce::PropertiesFile::Options getOptions();

/** Replaces file with the properties, as the same bytes PropertiesFile::save writes, all or
    nothing: a new file beside it, every byte written and synced, then renamed over it. Returns
    false and leaves the file as it was when any step fails. PropertiesFile's own save does not
    notice a short write (a nearly full disk) and then puts the truncated file in place.
    Message thread. */
bool write (juce::PropertiesFile& properties, const juce::File& file);

/** Why these bytes, as the content of a settings file, must not reach the framework's reader;
    empty when they may. They may when they are strict UTF-8 without a NUL byte, within
    maxFileBytes, safe for JUCE's XML parser (see isSafeToParseAsXml, which also bounds the
    nesting depth), a PROPERTIES document without an element holding both text and elements
    (JUCE's one-line XML writer, which the framework runs on each value, crashes on one), whose
    every filterState is empty or an exact base64 block (isBase64Block) of at most
    maxStateBytes. Any thread. */
juce::String findFault (const void* data, std::size_t size);

/** Whether text is exactly what juce::MemoryBlock::toBase64Encoding writes for a block of at
    most maxBytes bytes: the size in decimal digits, a '.', then exactly (8 size + 5) / 6
    characters of JUCE's base64 alphabet. MemoryBlock::fromBase64Encoding trusts the size: a
    negative or huge one throws std::bad_alloc. Any thread. */
bool isBase64Block (const juce::String& text, juce::int64 maxBytes);

/** What happened to the settings file before the framework was let at it. */
struct Check
{
    enum class Outcome
    {
        missing,     // no file: the framework starts with defaults and writes a new one
        accepted,    // the file passed and stays where it is, byte for byte
        movedAside,  // the file was refused and now lives at keptAs; the framework starts with defaults
        unusable     // the file was refused or could not be examined, and could not be moved:
                     // the application must not let the framework read or write it at all
    };

    Outcome outcome = Outcome::missing;
    juce::String fault;   // why the file was refused; empty unless movedAside or unusable
    juce::File keptAs;    // where the refused file is now (movedAside only)
};

/** Examines the file without blocking: only a regular file (after following links) of at most
    maxFileBytes is opened and read; then its bytes are checked by findFault. A refused file
    (of any type: FIFO, directory, device, link) is renamed beside itself to "<name>.bad", or
    "<name>.bad.2" and so on when that exists, never replacing anything. */
Check checkAndMoveAside (const juce::File& file);
} // namespace SettingsFile
