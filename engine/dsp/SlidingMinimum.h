#pragma once

// The smallest target gain over the look-ahead window: for every sample, the minimum of its
// target and the d - 1 targets before it.

#include <cstdint>

namespace limitdsp
{
/** The deque of the sliding minimum between calls: candidate minima with their sample times,
    oldest at the head, in a ring of dequeLength(d) entries. */
struct MinimumDeque
{
    float* values;
    std::int64_t* times;
    int& head;
    int& tail;
    std::int64_t& sampleCounter;   // the time of the next sample
};

/** Entries of the deque ring: a window holds at most d candidates; the rest is slack. */
constexpr int dequeSlack = 8;
constexpr int dequeLength (int lookahead) noexcept { return 2 * lookahead + dequeSlack; }

/** For every sample of the chunk the smallest target gain of it and the d - 1 before it;
    advances the deque. targets[-(d - 1) .. -1] is working space, `lowest` has room for
    d - 1 + n values plus lanePadding. */
void findLowestGains (MinimumDeque deque, int d, float* targets, float* lowest, int n) noexcept;
} // namespace limitdsp
