#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace platform
{
/** The longest file name, in bytes, of the Linux file systems a home folder lives on (ext4, xfs,
    btrfs, tmpfs): NAME_MAX. A name of more bytes fails with ENAMETOOLONG. */
inline constexpr std::size_t maxFileNameBytes = 255;

/** The bytes of a file, only when it is a regular file (a link to one counts) of at most maxBytes
    bytes. A FIFO, a device (a link to /dev/zero), a socket, a folder, a missing or unreadable
    file, and a file that holds more than maxBytes (whatever size it reports: /proc files report 0)
    give nothing. Never blocks: the file is checked before it is opened, and opened without
    waiting for a writer. When nothing is given and whyNot is set, it receives the reason as a
    phrase to follow the file's name ("is a FIFO, not a regular file"). Any thread; allocates. */
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, std::size_t maxBytes,
                                                  juce::String* whyNot = nullptr);

/** readRegularFile decoded as juce::File::loadFileAsString decodes: UTF-8, or UTF-16 after its
    byte-order mark; a UTF-8 byte-order mark is dropped. */
std::optional<juce::String> readRegularTextFile (const juce::File& file, std::size_t maxBytes);

/** Replaces a file whole, or leaves it as it was: the bytes go to a temporary file beside it whose
    write, flush to disk and close must all succeed before it is renamed over the target. On any
    failure (a full disk, a file size limit, a read-only folder, a folder in the target's place)
    the temporary file is removed and false returned; the target is untouched. The new file has
    mode 0644 less the umask; a link at the target is replaced by the file, not followed.
    The temporary file is named "." + the target name (cut to fit maxFileNameBytes) + "." + eight
    hex digits + ".tmp", so it is hidden and matches no extension a reader lists, even when a
    crash leaves it behind. Any thread. */
bool replaceFileContent (const juce::File& target, const void* data, std::size_t numBytes);

/** replaceFileContent with the text's UTF-8 bytes: no byte-order mark, line ends as they are. */
bool replaceFileContent (const juce::File& target, const juce::String& text);

/** Hands a folder path or a URL to the desktop (xdg-open found on PATH), with the text as its one
    argument: no shell ever reads it. The opener runs detached, its output to /dev/null, and is
    never this process's child: a short-lived middle process starts it and is reaped before this
    returns, so no defunct process is left behind however long the opener runs. Returns whether
    the opener was started (its own outcome is not known). Message thread (forks). */
bool openWithDesktop (const juce::String& pathOrUrl);
} // namespace platform
