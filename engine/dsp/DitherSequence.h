#pragma once

// The dither of the output: the generator of POSIX drand48 drawn in its serial order, two draws
// per sample and channel, and the requantisation of a sample to the 16-bit grid with their
// difference (a triangular distribution one step wide on either side).

#include "engine/dsp/SimdLanes.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace limitdsp
{
// The generator of POSIX drand48: x' = (a x + c) mod 2^48.
constexpr std::uint64_t lcgMultiplier = 0x5DEECE66DULL;
constexpr std::uint64_t lcgIncrement = 0xBULL;
constexpr std::uint64_t lcgMask = (std::uint64_t { 1 } << 48) - 1;
constexpr std::uint64_t ditherSeed = 1234;      // the state after prepare()
constexpr float drawScale = 0x1p-32f;           // a draw is bits 16..47 of the state over 2^32

// The float just below 1 by two units in the last place: a draw whose conversion rounded up to
// exactly 1 is pulled back below it.
constexpr float largestDraw = 0.9999999f;
constexpr float sixteenBitStep = 0x1p-15f;      // one step of the 16-bit grid in full scale
constexpr float sixteenBitSteps = 32768.0f;     // steps per unit of full scale

/** k steps of the generator folded into one, x(n + k) = (A x(n) + C) mod 2^48. Exact integer
    arithmetic, so interleaved streams reproduce the serial sequence draw for draw. */
struct LcgJump
{
    std::uint64_t multiplier = 1, increment = 0;
};

constexpr LcgJump lcgJump (int steps)
{
    LcgJump jump;
    for (int k = 0; k < steps; ++k)
    {
        jump.multiplier = (jump.multiplier * lcgMultiplier) & lcgMask;
        jump.increment = (jump.increment * lcgMultiplier + lcgIncrement) & lcgMask;
    }
    return jump;
}

/** A sample moved by its dither offset and rounded to the 16-bit grid. */
template <typename V>
RIR_LANES V ditherTo16Bits (V sample, V offset) noexcept
{
    return roundHalfAway ((sample + offset) * splat<V> (sixteenBitSteps)) * splat<V> (sixteenBitStep);
}

// The draws are worked on as the 32-bit numbers U they are made of: a draw is float(U) times
// 2^-32, and a power of two changes no rounding. Since the conversion to float never decreases
// with U, min(float(U), largestDraw 2^32) is float(min(U, largestDrawNumber)), with the bound an
// integer that float holds exactly; the difference of two draws times one step of the 16-bit
// grid is then the difference of the held numbers times 2^-47.
constexpr std::uint32_t largestDrawNumber = 0xFFFFFE00u;   // largestDraw x 2^32 = 2^32 - 2^9
static_assert (static_cast<float> (largestDrawNumber) == largestDraw * 0x1p32f, "the bound is the largest draw");
constexpr float drawNumberToOffset = drawScale * sixteenBitStep;   // 2^-32 x 2^-15, exact

// The generator in 64-bit integer lanes, as many as fill the width of the float lanes; a group
// of float lanes takes two of them.
constexpr int streamWidth = static_cast<int> (sizeof (Lanes) / sizeof (std::uint64_t));
constexpr int streamsPerGroup = laneWidth / streamWidth;
static_assert (streamsPerGroup == 2, "a group of float lanes takes two streams");
typedef std::uint64_t Streams __attribute__ ((vector_size (sizeof (Lanes))));
typedef std::uint32_t DrawNumbers __attribute__ ((vector_size (sizeof (Lanes))));

// The streams hold each state shifted up by 16 bits, into the top 48 bits of the lane: the
// arithmetic modulo 2^64 is then the generator's modulo 2^48 with no mask, and a draw's 32-bit
// number (bits 16..47 of the state) is the upper half of the lane.
constexpr int stateShift = 64 - 48;

/** The sample of a group that lane k of stream h draws for. The upper halves of two streams are
    gathered by a shuffle that works within each 128-bit half of the registers, two lanes from
    each stream at a time; the samples are laid out so that the shuffle puts them in order. */
constexpr int sampleOfStreamLane (int h, int k)
{
    return (k % 2) + 2 * h + 4 * (k / 2);
}

/** Where sample s of a group is drawn: stream h, lane k, as h * streamWidth + k. */
constexpr int streamLaneOfSample (int s)
{
    return ((s / 2) % 2) * streamWidth + (s % 2) + 2 * (s / 4);
}

constexpr bool streamLanesDrawEverySample()
{
    for (int s = 0; s < laneWidth; ++s)
        if (sampleOfStreamLane (streamLaneOfSample (s) / streamWidth, streamLaneOfSample (s) % streamWidth) != s)
            return false;
    return true;
}
static_assert (streamLanesDrawEverySample(), "every sample of a group is drawn by one stream lane");

template <int... lane>
RIR_LANES DrawNumbers upperHalves (Streams first, Streams second, std::integer_sequence<int, lane...>) noexcept
{
    // Output lane q takes, within its 128-bit half, the upper halves of two lanes of the first
    // stream, then of two of the second (the order sampleOfStreamLane sets).
    // Shuffled as floats: one shuffle instruction of the float domain does it, where the
    // integer domain has none.
    return reinterpret_cast<DrawNumbers> (
        __builtin_shufflevector (reinterpret_cast<Lanes> (first), reinterpret_cast<Lanes> (second),
                                 ((lane % 4 < 2 ? 0 : laneWidth) + (lane / 4) * 4 + 2 * (lane % 2) + 1)...));
}

/** The draws of a group of lanes of one list, from its two streams, as their 32-bit numbers held
    to largestDrawNumber and converted to float. An unsigned 32-bit number becomes float as its
    upper 16 bits times 2^16 plus its lower 16 bits: both exact, so the one rounding is that of
    the sum, the correct rounding of the number, as in drand48's draw. */
RIR_LANES Lanes drawNumbersOfGroup (const Streams (&list)[2]) noexcept
{
    constexpr int halfBits = 16;
    constexpr std::uint32_t lowerBits = (1u << halfBits) - 1;
    constexpr float upperWeight = 1u << halfBits;
    DrawNumbers numbers = upperHalves (list[0], list[1], std::make_integer_sequence<int, laneWidth>());
    numbers = minOf (numbers, DrawNumbers {} + largestDrawNumber);
    const auto upper = __builtin_convertvector (reinterpret_cast<decltype (bitsOf (Lanes {}))> (numbers >> halfBits), Lanes);
    const auto lower = __builtin_convertvector (reinterpret_cast<decltype (bitsOf (Lanes {}))> (numbers & lowerBits), Lanes);
    return upper * splat<Lanes> (upperWeight) + lower;
}

/** What the draws of a sample move it by, in full scale, from their held numbers (see
    drawNumbersOfGroup): the difference of the draws times one step of the 16-bit grid. */
RIR_LANES Lanes ditherOffsetOfNumbers (Lanes n1, Lanes n2) noexcept
{
    return (n1 - n2) * splat<Lanes> (drawNumberToOffset);
}

/** The dither of one channel of `channels` (1 or 2) a group of lanes at a time: one generator
    stream per list (u1, u2 of channel 0, then of channel 1) and lane, each jumping over the draws
    of the others, so that the draws are those of the serial sequence. A channel at a time keeps
    the streams and their constants within the sixteen vector registers of x86-64. */
template <int channels>
struct DitherLanes
{
    static constexpr int lists = 2 * channels;

    /** The jumps from the state before a run to the first draw of each list and lane, stream
        after stream: lane k of stream h of list l draws for sample s = sampleOfStreamLane (h, k)
        and starts at draw lists * s + l + 1. */
    struct StartJumps
    {
        std::uint64_t multiplier[lists][laneWidth] = {}, increment[lists][laneWidth] = {};
    };

    static constexpr StartJumps startJumps()
    {
        StartJumps jumps;
        for (int l = 0; l < lists; ++l)
            for (int h = 0; h < streamsPerGroup; ++h)
                for (int k = 0; k < streamWidth; ++k)
                {
                    const LcgJump jump = lcgJump (lists * sampleOfStreamLane (h, k) + l + 1);
                    jumps.multiplier[l][h * streamWidth + k] = jump.multiplier;
                    jumps.increment[l][h * streamWidth + k] = jump.increment;
                }
        return jumps;
    }

    Streams first[streamsPerGroup], second[streamsPerGroup];   // the lists of u1 and of u2

    RIR_LANES static Streams streamsAt (const std::uint64_t* p) noexcept
    {
        Streams v;
        std::memcpy (&v, p, sizeof v);
        return v;
    }

    RIR_LANES static Streams startOf (std::uint64_t state, int list, int h) noexcept
    {
        static constexpr StartJumps start = startJumps();
        return ((state * streamsAt (start.multiplier[list] + h * streamWidth)
                 + streamsAt (start.increment[list] + h * streamWidth)) & lcgMask) << stateShift;
    }

    /** The streams of channel `channel`'s draws after `state`. */
    RIR_LANES DitherLanes (std::uint64_t state, int channel) noexcept
    {
        for (int h = 0; h < streamsPerGroup; ++h)
        {
            first[h] = startOf (state, 2 * channel, h);
            second[h] = startOf (state, 2 * channel + 1, h);
        }
    }

    /** The state of the u2 draw of sample `used` - 1 (1..laneWidth) of the group the streams
        stand at: of the last channel, the last draw of the sample. */
    RIR_LANES std::uint64_t stateOfSample (int used) const noexcept
    {
        // Copied out first: an index that is not a constant would keep the streams in memory.
        std::uint64_t states[laneWidth];
        std::memcpy (states, &second[0], sizeof (Streams));
        std::memcpy (states + streamWidth, &second[1], sizeof (Streams));
        return states[streamLaneOfSample (used - 1)] >> stateShift;
    }

    /** Stores the dither offsets of the group the streams stand at and moves the streams on to
        the next group. */
    RIR_LANES void next (float* offsets) noexcept
    {
        constexpr LcgJump groupJump = lcgJump (lists * laneWidth);
        constexpr std::uint64_t shiftedIncrement = groupJump.increment << stateShift;
        storeTo (offsets, ditherOffsetOfNumbers (drawNumbersOfGroup (first), drawNumbersOfGroup (second)));
        for (int h = 0; h < streamsPerGroup; ++h)
        {
            first[h] = first[h] * groupJump.multiplier + shiftedIncrement;
            second[h] = second[h] * groupJump.multiplier + shiftedIncrement;
        }
    }
};

/** The dither offsets of n > 0 samples of `channels` channels after `state` (whole groups of
    lanes, so up to lanePadding past n); returns the state of the last draw of sample n - 1,
    which the next call goes on from. The draws depend on nothing in the signal, so they are
    made in a pass of their own, with the streams in registers, ahead of the serial chains. */
template <int channels>
RIR_LANES std::uint64_t drawDitherOffsets (std::uint64_t state, float* offsets0, float* offsets1, int n) noexcept
{
    float* const offsets[2] = { offsets0, offsets1 };
    std::uint64_t last = state;
    for (int ch = 0; ch < channels; ++ch)
    {
        DitherLanes<channels> dither (state, ch);
        int i = 0;
        for (; i + laneWidth < n; i += laneWidth)
            dither.next (offsets[ch] + i);
        last = dither.stateOfSample (n - i);
        dither.next (offsets[ch] + i);
    }
    return last;
}
} // namespace limitdsp
