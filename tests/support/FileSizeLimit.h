#pragma once

#include <csignal>

#include <sys/resource.h>

/** While alive, this process may not make a file grow past maxBytes: a write beyond it fails with
    EFBIG, as one on a full disk fails with ENOSPC, without mounting anything. SIGXFSZ, which would
    otherwise end the process, is ignored meanwhile. Process-wide: keep the scope to the write. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t maxBytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = maxBytes;
        isActive = ::setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

    /** Whether the limit was set (assert it, or the test proves nothing). */
    bool active() const noexcept { return isActive; }

private:
    rlimit previous {};
    void (*previousHandler) (int) = SIG_DFL;
    bool isActive = false;
};
