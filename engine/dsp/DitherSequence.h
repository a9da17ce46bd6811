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

/** What the draws u1 and u2 of a sample move it by, in full scale: their difference (each held
    below 1) times one step of the 16-bit grid. */
template <typename V>
RIR_LANES V ditherOffset (V u1, V u2) noexcept
{
    const V most = splat<V> (largestDraw);
    return (minOf (u1, most) - minOf (u2, most)) * splat<V> (sixteenBitStep);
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
typedef std::uint64_t Streams __attribute__ ((vector_size (sizeof (Lanes))));
typedef double StreamDoubles __attribute__ ((vector_size (sizeof (Lanes))));
typedef float StreamDraws __attribute__ ((vector_size (sizeof (Lanes) / 2)));

// An integer below 2^52 OR-ed into the bits of 2^52 gives the double 2^52 + that integer
// exactly: integer lanes become doubles without a 64-bit conversion instruction.
constexpr std::uint64_t twoTo52Bits = 0x4330000000000000ULL;
constexpr double twoTo52 = 0x1p52;

/** The draws of the states in the lanes, as drawFromState gives them: bits 16..47 (below 2^32)
    are exact as a double, the scale by 2^-32 is exact, and the one rounding to float is that of
    the float conversion of the 32-bit number. */
RIR_LANES StreamDraws drawsOfStates (Streams states) noexcept
{
    const Streams biased = (states >> drawShift) | twoTo52Bits;
    StreamDoubles value;
    std::memcpy (&value, &biased, sizeof value);
    return __builtin_convertvector ((value - twoTo52) * static_cast<double> (drawScale), StreamDraws);
}

/** The dither of `channels` channels (1 or 2) a group of lanes at a time: one generator stream
    per list (u1, u2 of channel 0, then of channel 1) and lane, each jumping over the draws of the
    others, so that the draws are those of the serial sequence. Integer work in vector lanes that
    needs nothing from the signal. */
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

    Streams streams[lists][streamsPerGroup];
    std::uint64_t lastDraw;   // the state of the last draw made

    RIR_LANES static Streams streamsAt (const std::uint64_t* p) noexcept
    {
        Streams v;
        std::memcpy (&v, p, sizeof v);
        return v;
    }

    /** The streams of the draws after `state`. */
    RIR_LANES explicit DitherLanes (std::uint64_t state) noexcept : lastDraw (state)
    {
        static constexpr StartJumps start = startJumps();
        for (int l = 0; l < lists; ++l)
            for (int h = 0; h < streamsPerGroup; ++h)
                streams[l][h] = (state * streamsAt (start.multiplier[l] + h * streamWidth)
                                 + streamsAt (start.increment[l] + h * streamWidth)) & lcgMask;
    }

    /** The dither offsets of the next `used` samples (1..laneWidth) of both channels; the lanes
        past `used` are drawn but not counted in lastDraw. */
    RIR_LANES void next (Lanes& offset0, Lanes& offset1, int used = laneWidth) noexcept
    {
        constexpr LcgJump groupJump = lcgJump (lists * laneWidth);
        float offsets[2][laneWidth];
        for (int ch = 0; ch < channels; ++ch)
            for (int h = 0; h < streamsPerGroup; ++h)
            {
                const StreamDraws offset = ditherOffset (drawsOfStates (streams[2 * ch][h]),
                                                         drawsOfStates (streams[2 * ch + 1][h]));
                std::memcpy (offsets[ch] + h * streamWidth, &offset, sizeof offset);
            }
        offset0 = loadAs<Lanes> (offsets[0]);
        if constexpr (channels == 2)
            offset1 = loadAs<Lanes> (offsets[1]);
        const int lane = used - 1;
        lastDraw = streams[lists - 1][lane / streamWidth][lane % streamWidth];
        for (auto& list : streams)
            for (auto& stream : list)
                stream = (stream * groupJump.multiplier + groupJump.increment) & lcgMask;
    }
};
} // namespace limitdsp
