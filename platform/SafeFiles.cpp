#include "platform/SafeFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform
{
namespace
{
constexpr const char* temporarySuffix = ".tmp";
constexpr std::size_t temporaryRandomDigits = 8;

// "." + name + "." + digits + ".tmp": what a temporary name adds to the target's name.
constexpr std::size_t temporaryNameOverhead = 1 + 1 + temporaryRandomDigits + 4;

/** A descriptor closed on scope exit, EINTR ignored (Linux closes the descriptor regardless). */
struct ScopedDescriptor
{
    explicit ScopedDescriptor (int fdToOwn) noexcept : fd (fdToOwn) {}
    ~ScopedDescriptor() { if (fd >= 0) ::close (fd); }
    ScopedDescriptor (const ScopedDescriptor&) = delete;
    ScopedDescriptor& operator= (const ScopedDescriptor&) = delete;

    /** Closes now, reporting the outcome: a deferred write error (NFS, a full disk) surfaces here. */
    bool close() noexcept
    {
        const int toClose = fd;
        fd = -1;
        return ::close (toClose) == 0;
    }

    int fd;
};

bool writeAll (int fd, const char* data, std::size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (fd, data, numBytes);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }

        data += written;
        numBytes -= (std::size_t) written;
    }

    return true;
}

juce::String errorText (int error) { return juce::String (std::strerror (error)); }

juce::String describeNonRegular (mode_t mode)
{
    if (S_ISFIFO (mode)) return "is a FIFO, not a regular file";
    if (S_ISDIR (mode)) return "is a directory, not a regular file";
    if (S_ISCHR (mode) || S_ISBLK (mode)) return "is a device, not a regular file";
    if (S_ISSOCK (mode)) return "is a socket, not a regular file";
    return "is not a regular file";
}

/** The target's name cut to at most maxBytes, never inside a UTF-8 sequence. */
std::string cutName (const std::string& name, std::size_t maxBytes)
{
    if (name.size() <= maxBytes)
        return name;

    auto end = maxBytes;
    while (end > 0 && ((unsigned char) name[end] & 0xC0) == 0x80)
        --end;

    return name.substr (0, end);
}

std::string randomDigits()
{
    auto value = (juce::uint32) juce::Random::getSystemRandom().nextInt();
    std::string digits (temporaryRandomDigits, '0');

    for (auto& d : digits)
    {
        d = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    }

    return digits;
}

/** The first executable regular file of that name in the folders of PATH, or empty. */
std::string findOnPath (const std::string& program)
{
    const char* pathVariable = std::getenv ("PATH");
    const std::string path = pathVariable != nullptr ? pathVariable : "/usr/local/bin:/usr/bin:/bin";

    std::size_t start = 0;

    for (;;)
    {
        const auto end = path.find (':', start);
        auto folder = path.substr (start, end == std::string::npos ? std::string::npos : end - start);

        if (folder.empty())
            folder = ".";

        const auto candidate = folder + "/" + program;
        struct stat info {};

        if (::stat (candidate.c_str(), &info) == 0 && S_ISREG (info.st_mode) && ::access (candidate.c_str(), X_OK) == 0)
            return candidate;

        if (end == std::string::npos)
            return {};

        start = end + 1;
    }
}
} // namespace

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, std::size_t maxBytes, juce::String* whyNot)
{
    const auto refuse = [whyNot] (const juce::String& reason) -> std::optional<juce::MemoryBlock>
    {
        if (whyNot != nullptr)
            *whyNot = reason;
        return std::nullopt;
    };
    const auto tooLarge = [&] { return refuse ("is larger than " + juce::String ((juce::uint64) maxBytes) + " bytes"); };

    const char* path = file.getFullPathName().toRawUTF8();
    struct stat info {};

    // Checked before opening: opening a FIFO for reading waits for a writer, and opening some
    // devices has effects of its own.
    if (::stat (path, &info) != 0)
        return refuse ("cannot be examined (" + errorText (errno) + ")");
    if (! S_ISREG (info.st_mode))
        return refuse (describeNonRegular (info.st_mode));
    if ((std::uint64_t) info.st_size > maxBytes)
        return tooLarge();

    // O_NONBLOCK: should the path have become a FIFO since the check, the open returns at once,
    // and the check of the opened file below refuses it.
    ScopedDescriptor descriptor (::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));

    if (descriptor.fd < 0)
        return refuse ("cannot be opened (" + errorText (errno) + ")");
    if (::fstat (descriptor.fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return refuse ("is not a regular file");

    // The reported size is only a hint (it may grow, or read 0 for generated files): read up to
    // one byte past the bound, and refuse a file that delivers it.
    juce::MemoryBlock bytes;
    std::size_t total = 0;
    char chunk[16384];

    for (;;)
    {
        const auto wanted = std::min (sizeof (chunk), maxBytes + 1 - total);
        const auto got = ::read (descriptor.fd, chunk, wanted);

        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return refuse ("cannot be read (" + errorText (errno) + ")");
        }

        if (got == 0)
            break;

        bytes.append (chunk, (std::size_t) got);
        total += (std::size_t) got;

        if (total > maxBytes)
            return tooLarge();
    }

    return bytes;
}

std::optional<juce::String> readRegularTextFile (const juce::File& file, std::size_t maxBytes)
{
    auto bytes = readRegularFile (file, maxBytes);

    if (! bytes.has_value())
        return std::nullopt;

    // The same decoding as juce::File::loadFileAsString (its stream ends in createStringFromData).
    // That decoder looks at the byte after the end when the text is a byte-order mark alone, so a
    // terminating zero follows the bytes, as it does in the stream's buffer.
    const auto size = bytes->getSize();
    bytes->ensureSize (size + 1, true);
    return juce::String::createStringFromData (bytes->getData(), (int) size);
}

bool replaceFileContent (const juce::File& target, const void* data, std::size_t numBytes)
{
    // Raw bytes throughout: the path is handed to the system as it is.
    const std::string path = target.getFullPathName().toRawUTF8();
    const auto slash = path.rfind ('/');

    if (slash == std::string::npos || slash + 1 >= path.size())
        return false;

    const auto folder = path.substr (0, slash + 1);
    const auto name = cutName (path.substr (slash + 1), maxFileNameBytes - temporaryNameOverhead);

    std::string temporary;
    int fd = -1;

    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        temporary = folder + "." + name + "." + randomDigits() + temporarySuffix;
        fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);

        if (fd < 0 && errno != EEXIST)
            return false;
    }

    if (fd < 0)
        return false;

    ScopedDescriptor descriptor (fd);

    // Every step checked: a write cut short by a full disk, a flush that fails, a close that
    // reports a deferred error. Only a temporary file that holds every byte replaces the target.
    const bool written = writeAll (fd, static_cast<const char*> (data), numBytes)
                      && ::fsync (fd) == 0
                      && descriptor.close();

    if (! written || ::rename (temporary.c_str(), path.c_str()) != 0)
    {
        ::unlink (temporary.c_str());
        return false;
    }

    return true;
}

bool replaceFileContent (const juce::File& target, const juce::String& text)
{
    // The stored bytes up to the terminating zero, exactly as they are.
    const char* const bytes = text.toRawUTF8();
    return replaceFileContent (target, bytes, std::strlen (bytes));
}

bool openWithDesktop (const juce::String& pathOrUrl)
{
    // Everything the children need is made before forking: between fork and exec a child of a
    // threaded process may only make async-signal-safe calls (no allocation).
    auto program = findOnPath ("xdg-open");

    if (program.empty())
        return false;

    std::string argument = pathOrUrl.toRawUTF8();
    char* const arguments[] = { program.data(), argument.data(), nullptr };
    const int devNull = ::open ("/dev/null", O_RDWR | O_CLOEXEC);

    const pid_t middle = ::fork();

    if (middle < 0)
    {
        if (devNull >= 0)
            ::close (devNull);
        return false;
    }

    if (middle == 0)
    {
        // The middle process starts the opener and ends at once, so the opener is adopted by
        // init (or the session's subreaper), which reaps it whenever it ends.
        const pid_t opener = ::fork();

        if (opener == 0)
        {
            ::setsid();  // its own session: closing the terminal does not end the browser

            if (devNull >= 0)
            {
                ::dup2 (devNull, STDIN_FILENO);
                ::dup2 (devNull, STDOUT_FILENO);
                ::dup2 (devNull, STDERR_FILENO);
            }

            ::execv (arguments[0], arguments);
            ::_exit (127);
        }

        ::_exit (opener > 0 ? 0 : 1);
    }

    if (devNull >= 0)
        ::close (devNull);

    int status = 0;
    pid_t reaped;

    do
        reaped = ::waitpid (middle, &status, 0);
    while (reaped < 0 && errno == EINTR);

    return reaped == middle && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace platform
