#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <string>

#include <unistd.h>

/** A file in a folder under a name of any bytes (not necessarily UTF-8), holding the content, and
    removed again on destruction. JUCE's own directory iteration (ScopedTempHome's clean-up uses
    it) copies such names into a buffer it sizes by decoding them as UTF-8, which for some bytes
    (a lone 0x80, 0xC0, 0xE0, 0xF0) comes out too small: so the file must be gone before the
    folder is iterated. Declare it after the temporary home. */
class ScopedRawNamedFile
{
public:
    ScopedRawNamedFile (const juce::File& folder, const std::string& nameBytes, const std::string& content)
        : path (std::string (folder.getFullPathName().toRawUTF8()) + "/" + nameBytes)
    {
        folder.createDirectory();

        if (auto* f = std::fopen (path.c_str(), "wb"))
        {
            made = std::fwrite (content.data(), 1, content.size(), f) == content.size();
            made = (std::fclose (f) == 0) && made;
        }
    }

    ~ScopedRawNamedFile() { ::unlink (path.c_str()); }

    ScopedRawNamedFile (const ScopedRawNamedFile&) = delete;
    ScopedRawNamedFile& operator= (const ScopedRawNamedFile&) = delete;

    /** Whether the file was written (assert it). */
    bool isMade() const noexcept { return made; }

    const std::string path;

private:
    bool made = false;
};
