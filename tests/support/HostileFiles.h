#pragma once

#include <juce_core/juce_core.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

/** What a careless user or a hostile environment leaves where a reader expects its file. */
enum class HostileFile
{
    fifo,            // a named pipe: opening it for reading waits for a writer
    linkToDevZero,   // a link to /dev/zero: reports size 0 and never ends
    directory,       // a folder of the file's name
    huge,            // a regular file far beyond what the file can hold: the content + 2 MiB of blanks
    badContent       // a regular file holding the content, which is not what the reader expects
};

/** One row of a reader's table: the thing put in the file's place, and the content of the
    regular-file kinds. */
struct HostileFileCase
{
    const char* name;
    HostileFile kind;
    std::string content;
};

inline void PrintTo (const HostileFileCase& row, std::ostream* os) { *os << row.name; }

/** Puts the hostile thing at path (its folder made first); returns whether it is there. */
inline bool makeHostileFile (const juce::File& file, HostileFile kind, const std::string& content)
{
    file.getParentDirectory().createDirectory();
    const auto path = file.getFullPathName().toStdString();

    switch (kind)
    {
        case HostileFile::fifo:          return ::mkfifo (path.c_str(), 0644) == 0;
        case HostileFile::linkToDevZero: return ::symlink ("/dev/zero", path.c_str()) == 0;
        case HostileFile::directory:     return file.createDirectory().wasOk();
        case HostileFile::huge:          return file.replaceWithText (content + std::string (2 * 1024 * 1024, ' '), false, false, nullptr);
        case HostileFile::badContent:    return file.replaceWithData (content.data(), content.size());
    }

    return false;
}

/** What is at path, for comparing before and after a read: the kind of entry, a link's target and
    a regular file's bytes. Never opens a FIFO or a device. */
inline std::string describeEntry (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    struct stat info {};

    if (::lstat (path.c_str(), &info) != 0)
        return "missing";

    if (S_ISLNK (info.st_mode))
    {
        char target[4096] = {};
        const auto length = ::readlink (path.c_str(), target, sizeof (target) - 1);
        return "link to " + std::string (target, length > 0 ? (size_t) length : 0);
    }

    if (S_ISFIFO (info.st_mode)) return "fifo";
    if (S_ISDIR (info.st_mode))  return "directory";

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return "file of " + std::to_string (bytes.getSize()) + " bytes: " + bytes.toString().substring (0, 64).toStdString();
}
