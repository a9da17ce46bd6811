#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

/** While alive, file permissions bind this thread even when the tests run as root: its file
    system user becomes "nobody", which also drops root's permission override. */
struct ScopedUnprivilegedFileAccess
{
    ScopedUnprivilegedFileAccess() : wasRoot (geteuid() == 0) { if (wasRoot) setfsuid (65534); }
    ~ScopedUnprivilegedFileAccess() { if (wasRoot) setfsuid (0); }
    const bool wasRoot;
};
