#pragma once

// The loudness meter of the output: K-weighting (a high shelf, then a high-pass) in 64-bit
// floats, the energy of 100 ms blocks, and their mean over a sliding window of about 3 s in LUFS.

#include "engine/dsp/Biquad.h"
#include "engine/dsp/KWeightingCoefficients.h"
#include "engine/dsp/SimdLanes.h"

#include <array>
#include <cstring>
#include <vector>

namespace limitdsp
{
constexpr double loudnessBlockSeconds = 0.1;      // one block of the energy average
constexpr double loudnessRingRate = 4800.0;       // the window holds trunc(3 fs / 4800) + 1 blocks ...
constexpr double loudnessWindowSeconds = 3.0;     // ... about 3 s of them
constexpr double lufsOffset = -0.691;             // LUFS of a mean square of 1 after K-weighting
constexpr double silentMeanSquare = 1e-12;        // at or below it the window reads as silence
constexpr double silenceLufs = -70.0;             // the reading of a silent window

/** The two K-weighting sections at a rate (Hz), with cleared states. */
void designKWeighting (double sampleRate, Biquad& shelf, Biquad& highPass) noexcept;

/** Samples in one 100 ms block at a rate (at least 1). */
int loudnessBlockLength (double sampleRate) noexcept;

/** Blocks in the sliding window at a rate (at least 2). */
int loudnessRingLength (double sampleRate) noexcept;

/** Stores the mean square of a completed block in the ring and returns the loudness of the
    window, LUFS. */
double addBlockToWindow (std::vector<double>& ring, int& ringIndex, int& ringFill, double blockMeanSquare) noexcept;

/** The K-weighting of up to two channels as one pipeline in the four lanes of a Double4: lanes
    0 and 1 run the shelf of channels 0 and 1 on the newest sample, lanes 2 and 3 the high-pass
    of both channels on the shelf output of the sample before. Both sections are the same
    transposed direct form; the high-pass numerator 1, -2, 1 multiplies exactly, so every lane
    gives the bits of the section written out on its own. A missing second channel runs on zeros
    and is never stored back. */
struct KWeightingPipe
{
    /** Shelf coefficients in lanes 0 and 1, high-pass in 2 and 3. */
    using Coefficients = KWeightingCoefficients;

    const Coefficients* coefficients;
    Double4 z1, z2;       // section states
    Double2 shelved;      // the shelf output of the last sample, waiting for the high-pass

    static Coefficients coefficientsOf (const Biquad& s, const Biquad& h) noexcept
    {
        return Coefficients { Double4 { s.b0, s.b0, h.b0, h.b0 }, Double4 { s.b1, s.b1, h.b1, h.b1 },
                              Double4 { s.b2, s.b2, h.b2, h.b2 }, Double4 { s.a1, s.a1, h.a1, h.a1 },
                              Double4 { s.a2, s.a2, h.a2, h.a2 } };
    }

    /** The pipe over `coefficients` (which must outlive it) with the states of `channels` (1 or 2)
        channels. */
    RIR_LANES static KWeightingPipe load (const Coefficients& coefficients, const std::array<Biquad, 2>& shelf,
                                          const std::array<Biquad, 2>& highPass, int channels) noexcept
    {
        const bool hasSecond = channels > 1;
        KWeightingPipe k;
        k.coefficients = &coefficients;
        k.z1 = Double4 { shelf[0].z1, hasSecond ? shelf[1].z1 : 0.0, highPass[0].z1, hasSecond ? highPass[1].z1 : 0.0 };
        k.z2 = Double4 { shelf[0].z2, hasSecond ? shelf[1].z2 : 0.0, highPass[0].z2, hasSecond ? highPass[1].z2 : 0.0 };
        k.shelved = Double2 {};
        return k;
    }

    RIR_LANES void store (std::array<Biquad, 2>& shelf, std::array<Biquad, 2>& highPass, int channels) const noexcept
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            shelf[static_cast<size_t> (ch)].z1 = z1[ch];
            shelf[static_cast<size_t> (ch)].z2 = z2[ch];
            highPass[static_cast<size_t> (ch)].z1 = z1[2 + ch];
            highPass[static_cast<size_t> (ch)].z2 = z2[2 + ch];
        }
    }

    /** Both sections once on all four lanes; returns their outputs. */
    RIR_LANES Double4 run (Double4 x) noexcept
    {
        // The coefficients are read from memory at every step: held in registers they would
        // push the states out of them, and a state kept in memory lengthens the recursion.
        const Coefficients* k = coefficients;
        asm ("" : "+r" (k));
        const Double4 y = k->b0 * x + z1;
        z1 = k->b1 * x - k->a1 * y + z2;
        z2 = k->b2 * x - k->a2 * y;
        return y;
    }

    /** The first sample of a run: only the shelf moves. */
    RIR_LANES void start (Double2 x) noexcept
    {
        const Double4 heldZ1 = z1, heldZ2 = z2;
        const Double4 y = run (Double4 { x[0], x[1], 0.0, 0.0 });
        z1 = Double4 { z1[0], z1[1], heldZ1[2], heldZ1[3] };
        z2 = Double4 { z2[0], z2[1], heldZ2[2], heldZ2[3] };
        shelved = Double2 { y[0], y[1] };
    }

    /** The shelf on a new sample and the high-pass on the one before; returns the squares of
        the weighted sample before. Whole halves are moved, never single lanes, so that the shelf
        output reaches the high-pass without a trip through memory. */
    RIR_LANES Double2 next (Double2 x) noexcept
    {
        const Double4 y = run (__builtin_shufflevector (x, shelved, 0, 1, 2, 3));
        shelved = __builtin_shufflevector (y, y, 0, 1);
        // The upper half as a half: one extraction, where a lane permute takes two operations.
        Double2 weighted;
        std::memcpy (&weighted, reinterpret_cast<const char*> (&y) + sizeof weighted, sizeof weighted);
        return weighted * weighted;
    }

    /** The end of a run: only the high-pass moves, on the last sample; returns its squares. */
    RIR_LANES Double2 finish() noexcept
    {
        const Double4 heldZ1 = z1, heldZ2 = z2;
        const Double4 y = run (Double4 { 0.0, 0.0, shelved[0], shelved[1] });
        z1 = Double4 { heldZ1[0], heldZ1[1], z1[2], z1[3] };
        z2 = Double4 { heldZ2[0], heldZ2[1], z2[2], z2[3] };
        const Double2 weighted { y[2], y[3] };
        return weighted * weighted;
    }
};

/** The energy a sample adds to its block: the sum of its channels' squares, channel 0 first. */
template <int channels>
RIR_LANES double sampleEnergy (Double2 squares) noexcept
{
    if constexpr (channels == 2)
        return squares[0] + squares[1];
    else
        return squares[0];
}
} // namespace limitdsp
