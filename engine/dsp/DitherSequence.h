#pragma once

// The dither of the output: the generator of POSIX drand48 drawn in its serial order, two draws
// per sample and channel, and the requantisation of a sample to the 16-bit grid with their
// difference (a triangular distribution one step wide on either side).

#include "engine/dsp/SimdLanes.h"

#include <cstdint>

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

/** A draw in 0..1: bits 16..47 of the state, converted to float (which may round up to 1). */
inline float drawFromState (std::uint64_t state) noexcept
{
    return static_cast<float> (static_cast<std::uint32_t> (state >> drawShift)) * drawScale;
}

typedef std::uint64_t Wide4 __attribute__ ((vector_size (32)));
typedef std::uint32_t Unsigned8 __attribute__ ((vector_size (32)));

/** Stores the draws of eight generator states (four in each of `first` and `second`): bits 16..47
    as an unsigned 32-bit number, converted to float in one rounding (its upper and lower 16 bits
    convert exactly, the product by 2^16 is exact and the sum rounds once, as the direct
    conversion does), then scaled by 2^-32. */
RIR_LANES void storeDraws (float* destination, Wide4 first, Wide4 second) noexcept
{
    // After the shift the wanted bits are the lower half of each 64-bit lane.
    const Int8 shiftedFirst = reinterpret_cast<Int8> (first >> drawShift);
    const Int8 shiftedSecond = reinterpret_cast<Int8> (second >> drawShift);
    const Unsigned8 bits = reinterpret_cast<Unsigned8> (
        __builtin_shuffle (shiftedFirst, shiftedSecond, Int8 { 0, 2, 4, 6, 8, 10, 12, 14 }));
    const Float8 upper = __builtin_convertvector (reinterpret_cast<Int8> (bits >> 16), Float8);
    const Float8 lower = __builtin_convertvector (reinterpret_cast<Int8> (bits & 0xffff), Float8);
    storeTo (destination, (upper * splat<Float8> (65536.0f) + lower) * splat<Float8> (drawScale));
}

/** The sequence in its serial order (per sample, channel 0 first, u1 before u2), sorted into
    draws[2 ch + (0 for u1, 1 for u2)][sample], eight samples a round: drawsPerSample x 8
    interleaved streams, where stream l + drawsPerSample m gives draw l of sample m of every round
    and jumps a whole round at a time. The streams of one list lie in two vectors (samples 0..3
    and 4..7 of the round), so a round ends in one store of eight draws per list. Exact integer
    arithmetic, so this is the serial sequence draw for draw. */
template <int drawsPerSample>
struct DitherStreams
{
    static constexpr int samplesPerRound = 8;
    static constexpr int streamCount = drawsPerSample * samplesPerRound;

    Wide4 streams[drawsPerSample][2];
    std::uint64_t last;   // the state of the last draw handed out

    /** Jumps of 1 .. streamCount steps, for setting the streams up side by side, in the order
        of the stream vectors: [list][half][lane]. */
    struct Jumps
    {
        std::uint64_t multiplier[drawsPerSample][2][4], increment[drawsPerSample][2][4];
    };
    static constexpr Jumps jumps()
    {
        Jumps j {};
        for (int l = 0; l < drawsPerSample; ++l)
            for (int h = 0; h < 2; ++h)
                for (int lane = 0; lane < 4; ++lane)
                {
                    const LcgJump jump = lcgJump (l + drawsPerSample * (4 * h + lane) + 1);
                    j.multiplier[l][h][lane] = jump.multiplier;
                    j.increment[l][h][lane] = jump.increment;
                }
        return j;
    }
    static constexpr Jumps startJumps = jumps();

    /** The streams for the draws after `state`. */
    RIR_LANES void start (std::uint64_t state) noexcept
    {
        for (int l = 0; l < drawsPerSample; ++l)
            for (int h = 0; h < 2; ++h)
            {
                Wide4 multiplier, increment;
                std::memcpy (&multiplier, startJumps.multiplier[l][h], sizeof multiplier);
                std::memcpy (&increment, startJumps.increment[l][h], sizeof increment);
                streams[l][h] = (multiplier * state + increment) & lcgMask;
            }
        last = state;
    }

    /** The draws of samples sample .. sample + 7. */
    RIR_LANES void round (float* const* draws, int sample) noexcept
    {
        constexpr LcgJump jump = lcgJump (streamCount);
        for (int l = 0; l < drawsPerSample; ++l)
            storeDraws (draws[l] + sample, streams[l][0], streams[l][1]);
        last = streams[drawsPerSample - 1][1][3];
        for (auto& list : streams)
            for (auto& half : list)
                half = (half * jump.multiplier + jump.increment) & lcgMask;
    }

    /** The draws of `count` (< 8) samples from firstSample on, one by one; a round ends here. */
    RIR_LANES void finish (float* const* draws, int firstSample, int count) noexcept
    {
        for (int q = 0; q < drawsPerSample * count; ++q)
        {
            const int m = q / drawsPerSample;
            const std::uint64_t stream = streams[q % drawsPerSample][m / 4][m % 4];
            draws[q % drawsPerSample][firstSample + m] = drawFromState (stream);
            last = stream;
        }
    }
};

/** A sample moved by the difference of its two draws (in steps) and rounded to the 16-bit grid. */
template <typename V>
RIR_LANES V ditherTo16Bits (V sample, V u1, V u2) noexcept
{
    const V most = splat<V> (largestDraw);
    const V offset = (minOf (u1, most) - minOf (u2, most)) * splat<V> (sixteenBitStep);
    return roundHalfAway ((sample + offset) * splat<V> (sixteenBitSteps)) * splat<V> (sixteenBitStep);
}
} // namespace limitdsp
