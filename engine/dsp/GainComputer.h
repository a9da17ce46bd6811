#pragma once

// The gain computer after the sliding minimum: a slow envelope, the gain envelope (instant
// attack, release towards the slow envelope or the minimum) and the moving average of the gain
// over the look-ahead, which is the gain applied to the delayed signal.

#include "engine/dsp/SimdLanes.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace limitdsp
{
/** The envelopes and the moving average between calls. */
struct EnvelopeState
{
    float slow, gain;
    double averageSum;
    int averageIndex;
    double* averageRing;
    int length;   // d
};

/** The two envelopes, kept in Float4 lanes so that the choices that follow the changing minima
    are selects, not branches that would keep being mispredicted; lane 0 holds the value. */
struct EnvelopeLanes
{
    Float4 slow, gain;
    Float4 fall, rise, release;
    Int4 followSlow;   // all lanes set with automatic release

    EnvelopeLanes() = default;

    RIR_LANES EnvelopeLanes (float slowEnvelope, float gainEnvelope, float slowFall, float slowRise,
                             float gainRelease, bool autoRelease) noexcept
        : slow (splat<Float4> (slowEnvelope)), gain (splat<Float4> (gainEnvelope)),
          fall (splat<Float4> (slowFall)), rise (splat<Float4> (slowRise)), release (splat<Float4> (gainRelease)),
          followSlow (autoRelease ? Int4 { -1, -1, -1, -1 } : Int4 {})
    {
    }

    /** Both envelopes after a sample whose window minimum is `lowest`; returns the gain.
        isAutoRelease, when known where the step is built, must match the constructor's choice. */
    template <int isAutoRelease = -1>
    RIR_LANES float step (float lowest) noexcept
    {
        const Float4 c = splat<Float4> (lowest);

        // A single-precision step smaller than half a float step would leave an envelope short
        // of its target for good: an update that leaves an envelope unchanged lands on its
        // target instead (where it already is there, that changes nothing). Every other update
        // is the plain recursion.
        const Float4 slowNext = slow + (c - slow) * select (slow > c, fall, rise);
        slow = select (slowNext == slow, c, slowNext);

        Float4 target;
        if constexpr (isAutoRelease == 1)
            target = minOf (slow, c);
        else if constexpr (isAutoRelease == 0)
            target = c;
        else
            target = select (followSlow, minOf (slow, c), c);
        const Float4 released = gain + (target - gain) * release;
        gain = select (gain > c, c, select (released == gain, target, released));   // instant attack
        return gain[0];
    }
};

/** The moving average of the gain over d samples: a running sum in 64-bit floats over a ring. */
struct MovingAverage
{
    double* ring;   // gains, each exactly a float
    double sum;
    int index;
    int length;

    /** Adds a gain, drops the one d samples older and returns the sum. */
    RIR_LANES double pushToSum (float gain) noexcept
    {
        const double widened = static_cast<double> (gain);
        sum = (widened - ring[index]) + sum;
        ring[index] = widened;
        index = index + 1 == length ? 0 : index + 1;
        return sum;
    }

    /** Adds a gain, drops the one d samples older and returns the average. */
    RIR_LANES float push (float gain) noexcept
    {
        return averageOf (pushToSum (gain), length);
    }

    /** The average of d gains from their sum, for one sample or for four. */
    RIR_LANES static float averageOf (double sum, int length) noexcept
    {
        return static_cast<float> (sum / static_cast<double> (length));
    }

    RIR_LANES static Float4 averageOf (Double4 sums, int length) noexcept
    {
        return __builtin_convertvector (sums / static_cast<double> (length), Float4);
    }
};

template <int... lane>
RIR_LANES Float8 joinedHalves (Float4 low, Float4 high, std::integer_sequence<int, lane...>) noexcept
{
    return __builtin_shufflevector (low, high, lane...);
}

/** The averages of a group of lanes from their sums, four at a time: the divisions and
    conversions need nothing from the serial chain but the sums, so they run in lanes. */
template <typename V = Lanes>
RIR_LANES V averagesOf (const double* sums, int length) noexcept
{
    constexpr int four = 4;
    const auto averagesFrom = [&] (int first) __attribute__ ((always_inline))
    {
        Double4 s;
        std::memcpy (&s, sums + first, sizeof s);
        return MovingAverage::averageOf (s, length);
    };
    if constexpr (sizeof (V) == sizeof (Float4))
        return averagesFrom (0);
    else
        return joinedHalves (averagesFrom (0), averagesFrom (four), std::make_integer_sequence<int, 2 * four>());
}

/** The gain computer for every sample of the chunk: writes the applied gains and returns the
    smallest. */
float followEnvelopes (EnvelopeState& state, const float* lowest, float* applied, int n, float slowFall,
                       float slowRise, float gainRelease, bool autoRelease) noexcept;
} // namespace limitdsp
