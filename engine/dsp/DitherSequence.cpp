#include "engine/dsp/DitherSequence.h"

namespace limitdsp
{
namespace
{
typedef std::uint64_t Wide4 __attribute__ ((vector_size (32)));

constexpr int samplesPerRound = 8;   // a round draws 8 samples' worth at once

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

/** The sequence as drawsPerSample x 8 interleaved streams: stream l + drawsPerSample m gives draw l
    of sample m of every round, and jumps a whole round at a time. The streams of one list lie
    in two vectors (samples 0..3 and 4..7 of the round), so a round ends in one store of eight
    draws per list. Exact integer arithmetic, so this is the serial sequence draw for draw. */
template <int drawsPerSample>
RIR_LANES std::uint64_t drawRounds (std::uint64_t state, float* const (&draws)[4], int count) noexcept
{
    constexpr int streamCount = drawsPerSample * samplesPerRound;
    constexpr LcgJump jump = lcgJump (streamCount);
    const Wide4 multiplier = Wide4 {} + jump.multiplier, increment = Wide4 {} + jump.increment;

    Wide4 streams[drawsPerSample][2];
    std::uint64_t next = state;
    for (int q = 0; q < streamCount; ++q)
    {
        next = (next * lcgMultiplier + lcgIncrement) & lcgMask;
        streams[q % drawsPerSample][q / drawsPerSample / 4][(q / drawsPerSample) % 4] = next;
    }

    std::uint64_t last = state;
    int k = 0;
    for (int sample = 0; k + streamCount <= count; k += streamCount, sample += samplesPerRound)
    {
        for (int l = 0; l < drawsPerSample; ++l)
        {
            storeDraws (draws[l] + sample, streams[l][0], streams[l][1]);
        }
        last = streams[drawsPerSample - 1][1][3];
        for (auto& list : streams)
            for (auto& half : list)
                half = (half * multiplier + increment) & lcgMask;
    }
    for (int q = 0; k + q < count; ++q)
    {
        const std::uint64_t stream = streams[q % drawsPerSample][q / drawsPerSample / 4][(q / drawsPerSample) % 4];
        draws[(k + q) % drawsPerSample][(k + q) / drawsPerSample] = drawFromState (stream);
        last = stream;
    }
    return last;
}
} // namespace

RIR_CHUNK_KERNEL
std::uint64_t drawDitherForOne (std::uint64_t state, float* const (&draws)[4], int count) noexcept
{
    return drawRounds<2> (state, draws, count);
}

RIR_CHUNK_KERNEL
std::uint64_t drawDitherForTwo (std::uint64_t state, float* const (&draws)[4], int count) noexcept
{
    return drawRounds<4> (state, draws, count);
}
} // namespace limitdsp
