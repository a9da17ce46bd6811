#pragma once

// The smallest target gain over the look-ahead window: for every sample, the minimum of its
// target and the d - 1 targets before it.
//
// Between calls the window is described by the d - 1 samples before the next chunk, each as the
// smallest target from it to the end of the last chunk (infinite before the first sample):
// every window that reaches into the next chunk has the same minimum with these values as with
// the targets themselves. The minima of a chunk then need no deque and no branch per sample,
// and the values for the next call fall out of the same passes.

#include "engine/dsp/SimdLanes.h"

namespace limitdsp
{
/** Floats a window buffer needs past its d - 1 + n values: infinite padding for the passes. */
constexpr int windowPadding (int lookahead) noexcept { return lookahead + 2 * lanePadding; }

/** Floats of a window buffer for chunks of up to maxBlockSize samples. */
constexpr int windowRoom (int lookahead, int maxBlockSize) noexcept
{
    return lookahead - 1 + maxBlockSize + windowPadding (lookahead);
}

/** The window minima of a chunk. window[d - 1 .. d - 2 + n] holds the chunk's n targets and
    tail the d - 1 tail values of the last call; afterwards window[i] is the smallest target of
    sample i and the d - 1 before it (i < n), and tail holds the tail values for the next call.
    window must have windowRoom(d, n) floats. */
void slideWindowMinima (float* tail, float* window, int n, int d) noexcept;
} // namespace limitdsp
