#pragma once

#include <cstddef>

/** Counts heap allocations and frees made on the calling thread while an instance lives.

    The test binaries that link this replace the global operator new/delete family and
    malloc/calloc/realloc/free; the counting is armed only inside a ScopedAllocationCounter,
    and only for the thread that created it, so the test framework's own allocations elsewhere
    do not count. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter() noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    std::size_t allocations() const noexcept;
    std::size_t frees() const noexcept;
};
