#include "engine/dsp/SlidingMinimum.h"

#include "engine/dsp/SimdLanes.h"

#include <cstring>
#include <limits>

namespace limitdsp
{
namespace
{
/** Minima over every window of `span` values: spans of 1, 2, 4 ... up to the largest power of
    two p <= span, then the minimum of two overlapping spans of p, in place. values[k] becomes
    the minimum of values[k .. k + span - 1] for k < count; a minimum does not depend on the
    grouping. */
RIR_CHUNK_KERNEL
void windowMinima (float* values, int length, int span, int count) noexcept
{
    int power = 1;
    for (; 2 * power <= span; power *= 2)
        for (int k = 0; k < length - power; k += laneWidth)
            storeTo (values + k, minOf (loadAs<Lanes> (values + k), loadAs<Lanes> (values + k + power)));
    const int offset = span - power;
    for (int k = 0; k < count; k += laneWidth)
        storeTo (values + k, minOf (loadAs<Lanes> (values + k), loadAs<Lanes> (values + k + offset)));
}
} // namespace

void findLowestGains (MinimumDeque deque, int d, float* targets, float* lowest, int n) noexcept
{
    const int length = dequeLength (d);
    float* const dequeValues = deque.values;
    std::int64_t* const dequeTimes = deque.times;
    const auto next = [length] (int index) noexcept { return index + 1 == length ? 0 : index + 1; };
    const auto previous = [length] (int index) noexcept { return (index == 0 ? length : index) - 1; };

    if (n < d)
    {
        // Short chunks run the deque sample by sample: drop the entries from the back that are
        // not smaller than g, push g, and let the oldest entry go once it is d samples old.
        int head = deque.head, tail = deque.tail;
        std::int64_t counter = deque.sampleCounter;
        for (int i = 0; i < n; ++i)
        {
            const float g = targets[i];
            while (head != tail && dequeValues[previous (tail)] >= g)
                tail = previous (tail);
            dequeValues[tail] = g;
            dequeTimes[tail] = counter;
            tail = next (tail);
            while (counter - dequeTimes[head] >= d)
                head = next (head);
            ++counter;
            lowest[i] = dequeValues[head];
        }
        deque.head = head;
        deque.tail = tail;
        deque.sampleCounter = counter;
        return;
    }

    // Longer chunks take the same minima without a data-dependent branch per sample. In front
    // of the chunk's targets go the d - 1 samples before it, each as the deque describes it: the
    // smallest target from that sample to the end of the previous chunk (infinite before the
    // first sample). Every window that reaches into the chunk has the same minimum with these
    // values as with the targets themselves.
    const std::int64_t firstTime = deque.sampleCounter - (d - 1);   // the time of window[0]
    float* const window = targets - (d - 1);
    const int windowLength = d - 1 + n;
    for (int k = 0, entry = deque.head; k < d - 1; ++k)
    {
        while (entry != deque.tail && dequeTimes[entry] < firstTime + k)
            entry = next (entry);
        window[k] = entry == deque.tail ? std::numeric_limits<float>::infinity() : dequeValues[entry];
    }
    std::memcpy (lowest, window, sizeof (float) * static_cast<size_t> (windowLength));
    windowMinima (lowest, windowLength, d, n);

    // The deque after the chunk: the samples of the last window whose target is smaller than
    // every later one, oldest at the head. That window lies inside the chunk since n >= d.
    float later = std::numeric_limits<float>::infinity();
    int slot = length;
    for (int k = windowLength - 1; k >= windowLength - d; --k)
    {
        if (window[k] < later)
        {
            later = window[k];
            --slot;
            dequeValues[slot] = window[k];
            dequeTimes[slot] = firstTime + k;
        }
    }
    deque.head = slot;
    deque.tail = 0;
    deque.sampleCounter += n;
}
} // namespace limitdsp
