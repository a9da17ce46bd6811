#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>

namespace rirfuzz
{
/** Replaces a file's content with exactly these bytes, none included. Plain stdio on purpose:
    juce::FileOutputStream syncs to disk on every flush, which would make file fuzzing crawl, and
    juce::File::replaceWithData deletes the file for an empty input. */
inline bool writeBytes (const juce::File& file, const std::uint8_t* data, std::size_t size)
{
    auto* f = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite (data, 1, size, f) == size;
    return std::fclose (f) == 0 && ok;
}
} // namespace rirfuzz
