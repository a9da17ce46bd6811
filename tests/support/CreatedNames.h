#pragma once

#include <juce_core/juce_core.h>

#include <functional>

#include <sys/inotify.h>
#include <unistd.h>

/** The names of the entries created in a folder while the call runs, in order (inotify), as
    juce::Strings of their bytes: what a crash part-way through the call could leave behind. */
inline juce::StringArray namesCreatedDuring (const juce::File& folder, const std::function<void()>& call)
{
    juce::StringArray names;
    const int fd = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);

    if (fd < 0)
        return names;

    if (::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_CREATE) >= 0)
    {
        call();

        alignas (inotify_event) char buffer[65536];

        for (ssize_t length; (length = ::read (fd, buffer, sizeof (buffer))) > 0;)
        {
            for (const char* p = buffer; p < buffer + length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (p);
                if (event->len > 0)
                    names.add (juce::String (juce::CharPointer_UTF8 (event->name)));
                p += sizeof (inotify_event) + event->len;
            }
        }
    }

    ::close (fd);
    return names;
}
