#pragma once

// The dither of the output: the generator of POSIX drand48 drawn in its serial order, two draws
// per sample and channel, and the requantisation of a sample to the 16-bit grid with their
// difference (a triangular distribution one step wide on either side).

#include "engine/dsp/SimdLanes.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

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

/** Draws in 0..1 from generator bits (bits 16..47 of the state), as drawFromState gives them:
    the upper and lower 16 bits convert to float exactly, the product by 2^16 is exact and the
    sum rounds once, as the direct conversion of the unsigned 32-bit number does. */
template <typename V>
RIR_LANES V drawsOf (const std::uint32_t* bits) noexcept
{
    if constexpr (std::is_same_v<V, float>)
        return static_cast<float> (*bits) * drawScale;
    else
    {
        using Bits = decltype (bitsOf (V {}));
        Bits b;
        std::memcpy (&b, bits, sizeof b);
        const V upper = __builtin_convertvector ((b >> 16) & 0xffff, V);
        const V lower = __builtin_convertvector (b & 0xffff, V);
        return (upper * splat<V> (65536.0f) + lower) * splat<V> (drawScale);
    }
}

/** A sample moved by the difference of its two draws (in steps) and rounded to the 16-bit grid. */
template <typename V>
RIR_LANES V ditherTo16Bits (V sample, V u1, V u2) noexcept
{
    const V most = splat<V> (largestDraw);
    const V offset = (minOf (u1, most) - minOf (u2, most)) * splat<V> (sixteenBitStep);
    return roundHalfAway ((sample + offset) * splat<V> (sixteenBitSteps)) * splat<V> (sixteenBitStep);
}
} // namespace limitdsp
