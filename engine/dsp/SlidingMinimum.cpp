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
    // Targets are never NaN or -0, so the running minima may be taken group by group. The window
    // is written only up to the chunk's end: past it lie the targets.
    const float* const targets = window + (d - 1);
    const int whole = n - n % laneWidth;
    Lanes runningLanes = splat<Lanes> (std::numeric_limits<float>::infinity());
    for (int i = 0; i < whole; i += laneWidth)
    {
        runningLanes = minOf (runningMinima<true> (loadAs<Lanes> (targets + i)), runningLanes);
        storeTo (window + i, minOf (loadAs<Lanes> (tail + i), runningLanes));
        runningLanes = splat<Lanes> (runningLanes[laneWidth - 1]);
    }
    float running = runningLanes[0];
    for (int i = whole; i < n; ++i)
    {
        running = minOf (running, targets[i]);
        window[i] = minOf (tail[i], running);
    }
    // Moving the kept tail values forward reads each group before any store reaches it. With a
    // chunk of a group or more, a last group that overlaps the one before ends the move: it reads
    // only values from the chunk length on, which no store has reached, and writes the values
    // it overlaps again, unchanged.
    const int kept = d - 1 - n;
    const Lanes smallest = splat<Lanes> (running);
    int k = 0;
    for (; k + laneWidth <= kept; k += laneWidth)
        storeTo (tail + k, minOf (loadAs<Lanes> (tail + k + n), smallest));
    if (k < kept && n >= laneWidth && kept >= laneWidth)
    {
        k = kept - laneWidth;
        storeTo (tail + k, minOf (loadAs<Lanes> (tail + k + n), smallest));
        k = kept;
    }
    for (; k < kept; ++k)
        tail[k] = minOf (tail[k + n], running);
    // The suffix minima of the targets, from the chunk's end group by group, then the first
    // samples of the chunk one by one.
    float* const newTail = tail + kept;
    Lanes laterLanes = splat<Lanes> (std::numeric_limits<float>::infinity());
    int t = n;
    for (; t >= laneWidth; t -= laneWidth)
    {
        laterLanes = minOf (runningMinima<false> (loadAs<Lanes> (targets + t - laneWidth)), laterLanes);
        storeTo (newTail + t - laneWidth, laterLanes);
        laterLanes = splat<Lanes> (laterLanes[0]);
    }
    float later = laterLanes[0];
    for (--t; t >= 0; --t)
    {
        later = minOf (targets[t], later);
        newTail[t] = later;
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
