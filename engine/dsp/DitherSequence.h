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
constexpr int drawShift = 16;                   // a draw is bits 16..47 of the state ...
constexpr float drawScale = 0x1p-32f;           // ... over 2^32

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

// The draws are worked on as the 32-bit numbers they are made of, scaled by 2^32: a power of
// two changes no rounding, so min(u, largestDraw) and the difference of two draws are exactly
// 2^-32 times their counterparts on the numbers, and the two scales fold into one multiply.
constexpr float largestDrawNumber = largestDraw * 0x1p32f;   // largestDraw x 2^32, exact
constexpr float drawNumberToOffset = drawScale * sixteenBitStep;   // 2^-32 x 2^-15, exact

/** What the draws of a sample move it by, in full scale, from their 32-bit numbers n1 and n2
    (as float, which may have rounded up to 2^32): the difference of the draws (each held below
    1) times one step of the 16-bit grid. */
template <typename V>
RIR_LANES V ditherOffsetOfNumbers (V n1, V n2) noexcept
{
    const V most = splat<V> (largestDrawNumber);
    return (minOf (most, n1) - minOf (most, n2)) * splat<V> (drawNumberToOffset);
}

/** A sample moved by its dither offset and rounded to the 16-bit grid. */
template <typename V>
RIR_LANES V ditherTo16Bits (V sample, V offset) noexcept
{
    return roundHalfAway ((sample + offset) * splat<V> (sixteenBitSteps)) * splat<V> (sixteenBitStep);
}

// The generator in 64-bit integer lanes, as many as fill the width of the float lanes; a group
// of float lanes takes several of them.
constexpr int streamWidth = static_cast<int> (sizeof (Lanes) / sizeof (std::uint64_t));
constexpr int streamsPerGroup = laneWidth / streamWidth;
static_assert (streamsPerGroup == 2, "a group of float lanes takes two streams");
typedef std::uint64_t Streams __attribute__ ((vector_size (sizeof (Lanes))));
typedef double StreamDoubles __attribute__ ((vector_size (sizeof (Lanes))));
typedef float StreamDraws __attribute__ ((vector_size (sizeof (Lanes) / 2)));

// An integer below 2^52 OR-ed into the bits of 2^52 gives the double 2^52 + that integer
// exactly: integer lanes become doubles without a 64-bit conversion instruction.
constexpr std::uint64_t twoTo52Bits = 0x4330000000000000ULL;
constexpr double twoTo52 = 0x1p52;

// The streams hold each state shifted up by 16 bits, into the top 48 bits of the lane: the
// arithmetic modulo 2^64 is then the generator's modulo 2^48 with no mask, and a draw's bits
// 16..47 are the top 32 bits of the lane.
constexpr int stateShift = 64 - 48;
constexpr int drawNumberShift = 32;

typedef double GroupDoubles __attribute__ ((vector_size (2 * sizeof (Lanes))));

/** The 32-bit numbers of the draws of the shifted states in the lanes, exact as doubles. */
RIR_LANES StreamDoubles drawNumbersOfStates (Streams shiftedStates) noexcept
{
    const Streams biased = (shiftedStates >> drawNumberShift) | twoTo52Bits;
    StreamDoubles value;
    std::memcpy (&value, &biased, sizeof value);
    return value - twoTo52;
}

template <int... lane>
RIR_LANES GroupDoubles joined (StreamDoubles low, StreamDoubles high, std::integer_sequence<int, lane...>) noexcept
{
    return __builtin_shufflevector (low, high, lane...);
}

/** The draw numbers of a group of lanes of one list, from its two streams, as floats: the one
    rounding is that of the conversion to float, as in drand48's draw. */
RIR_LANES Lanes drawNumbersOfGroup (const Streams (&list)[2]) noexcept
{
    return __builtin_convertvector (joined (drawNumbersOfStates (list[0]), drawNumbersOfStates (list[1]),
                                            std::make_integer_sequence<int, laneWidth>()),
                                    Lanes);
}

/** The dither of one channel of `channels` (1 or 2) a group of lanes at a time: one generator
    stream per list (u1, u2 of channel 0, then of channel 1) and lane, each jumping over the draws
    of the others, so that the draws are those of the serial sequence. A channel at a time keeps
    the streams and their constants within the sixteen vector registers of x86-64. */
template <int channels>
struct DitherLanes
{
    static constexpr int lists = 2 * channels;

    /** The jumps from the state before a run to the first draw of each list and lane: lane k of
        list l starts at draw lists * k + l + 1. */
    struct StartJumps
    {
        std::uint64_t multiplier[lists][laneWidth] = {}, increment[lists][laneWidth] = {};
    };

    static constexpr StartJumps startJumps()
    {
        StartJumps jumps;
        for (int l = 0; l < lists; ++l)
            for (int k = 0; k < laneWidth; ++k)
            {
                const LcgJump jump = lcgJump (lists * k + l + 1);
                jumps.multiplier[l][k] = jump.multiplier;
                jumps.increment[l][k] = jump.increment;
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
        return states[used - 1] >> stateShift;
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
