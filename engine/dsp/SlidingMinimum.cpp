#include "engine/dsp/SlidingMinimum.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace limitdsp
{
namespace
{
/** Chunks shorter than the window (n < d), in O(n + d) and on the tail where it lies. The tail
    values never fall with their sample (each is the smallest from it on), so the window of
    sample i has the minimum min(tail[i], smallest target of the chunk up to i); the new tail
    values are the old ones from n on, lowered to the chunk's smallest target, followed by the
    suffix minima of the chunk's targets. */
RIR_LANES void slideShortWindow (float* tail, float* window, int n, int d) noexcept
{
    const float* const targets = window + (d - 1);
    float running = std::numeric_limits<float>::infinity();
    for (int i = 0; i < n; ++i)
    {
        running = minOf (running, targets[i]);
        window[i] = minOf (tail[i], running);
    }
    // Moving the kept tail values forward reads each group before any store reaches it.
    const int kept = d - 1 - n;
    const Lanes smallest = splat<Lanes> (running);
    int k = 0;
    for (; k + laneWidth <= kept; k += laneWidth)
        storeTo (tail + k, minOf (loadAs<Lanes> (tail + k + n), smallest));
    for (; k < kept; ++k)
        tail[k] = minOf (tail[k + n], running);
    float later = std::numeric_limits<float>::infinity();
    for (int t = n - 1; t >= 0; --t)
    {
        later = minOf (targets[t], later);
        tail[kept + t] = later;
    }
}

// Spans of 1, 2, 4 ... up to the largest power of two p <= d, then the minimum of two
// overlapping spans of p: values[k] becomes the minimum of values[k .. k + d - 1], where values
// past the end count as infinite. A minimum does not depend on the grouping, so this is exactly
// the per-sample minimum. Positions from n on see the end of the buffer within their span, which
// makes them the smallest value from there to the end: the tail values for the next call.
RIR_LANES void slideLongWindow (float* values, int n, int d) noexcept
{
    const int length = d - 1 + n;
    std::fill (values + length, values + length + windowPadding (d), std::numeric_limits<float>::infinity());

    // Each pass reads up to power (at most d) values ahead of a group of lanes that may start at
    // length - 1; the padding covers that, and what a pass writes past length stays infinite.
    int power = 1;
    for (; 2 * power <= d; power *= 2)
        for (int k = 0; k < length; k += laneWidth)
            storeTo (values + k, minOf (loadAs<Lanes> (values + k), loadAs<Lanes> (values + k + power)));
    const int offset = d - power;
    for (int k = 0; k < length; k += laneWidth)
        storeTo (values + k, minOf (loadAs<Lanes> (values + k), loadAs<Lanes> (values + k + offset)));
}
} // namespace

RIR_CHUNK_KERNEL
void slideWindowMinima (float* tail, float* window, int n, int d) noexcept
{
    if (n < d)
    {
        slideShortWindow (tail, window, n, d);
        return;
    }
    const auto tailBytes = sizeof (float) * static_cast<size_t> (d - 1);
    std::memcpy (window, tail, tailBytes);
    slideLongWindow (window, n, d);
    std::memcpy (tail, window + n, tailBytes);
}
} // namespace limitdsp
