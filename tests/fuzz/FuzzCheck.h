#pragma once

#include <cstdio>
#include <cstdlib>

namespace rirfuzz
{
/** Reports a broken property and aborts, which libFuzzer records as a crash (and keeps the
    input) and which fails the replaying test binary. */
[[noreturn]] inline void fail (const char* condition, const char* file, int line)
{
    std::fprintf (stderr, "fuzz check failed: %s (%s:%d)\n", condition, file, line);
    std::abort();
}
} // namespace rirfuzz

#define RIR_FUZZ_CHECK(condition) \
    do { if (! (condition)) ::rirfuzz::fail (#condition, __FILE__, __LINE__); } while (false)
