/*
 * Replaces malloc, calloc, realloc, free and the global new/delete family so each forwards to
 * glibc's __libc_* functions, counting on the calling thread only while a ScopedAllocationCounter
 * has armed it. Construction zeroes both counts and arms; destruction disarms. A second counter on
 * the same thread resets the counts, and its destructor disarms the outer one too.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void __libc_free (void*);
extern "C" void* __libc_memalign (std::size_t, std::size_t);

namespace
{
// Plain thread-locals with constant initialisation: reading them never allocates.
thread_local bool armed = false;
thread_local std::size_t allocationCount = 0;
thread_local std::size_t freeCount = 0;

// Each malloc, calloc, realloc or new call counts once, whatever its size and whether or not it
// succeeds.
inline void countAllocation() noexcept { if (armed) ++allocationCount; }
// Freeing null is not counted, so free(nullptr) and delete of a null pointer leave the count
// unchanged.
inline void countFree (void* p) noexcept { if (armed && p != nullptr) ++freeCount; }

// A zero size is raised to 1, so a zero-byte new still gets a real block rather than throwing on a
// null result.
void* allocateOrThrow (std::size_t size)
{
    countAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::size_t alignment)
{
    countAllocation();
    // memalign takes the alignment first and the size second, the reverse of operator new's order.
    if (void* p = __libc_memalign (alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

// The counts are zeroed before arming, so nothing between those steps is counted and the tally
// starts at 0.
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
{
    allocationCount = 0;
    freeCount = 0;
    armed = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() noexcept { armed = false; }

std::size_t ScopedAllocationCounter::allocations() const noexcept { return allocationCount; }
std::size_t ScopedAllocationCounter::frees() const noexcept { return freeCount; }

// The C allocation functions: glibc's own implementations stay reachable under their __libc names.
extern "C" void* malloc (std::size_t size) { countAllocation(); return __libc_malloc (size); }
extern "C" void* calloc (std::size_t n, std::size_t size) { countAllocation(); return __libc_calloc (n, size); }
// A realloc counts as one allocation and no free, even when it moves the block or p is null.
extern "C" void* realloc (void* p, std::size_t size) { countAllocation(); return __libc_realloc (p, size); }
extern "C" void free (void* p) { countFree (p); __libc_free (p); }

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
// The nothrow forms return null on failure instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { countAllocation(); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { countAllocation(); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, static_cast<std::size_t> (a)); }

void operator delete (void* p) noexcept { countFree (p); __libc_free (p); }
void operator delete[] (void* p) noexcept { countFree (p); __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { countFree (p); __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { countFree (p); __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { countFree (p); __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { countFree (p); __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { countFree (p); __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { countFree (p); __libc_free (p); }
