#pragma once

// The loudness meter of the output: K-weighting (a high shelf, then a high-pass) in 64-bit
// floats, the energy of 100 ms blocks, and their mean over a sliding window of about 3 s in LUFS.

#include "engine/dsp/Biquad.h"
#include "engine/dsp/SimdLanes.h"

#include <array>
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

/** The K-weighting filters of up to two channels side by side in the two lanes of a Double2.
    Both channels share one design, so one coefficient set serves both lanes; the high-pass
    numerator is exactly 1, -2, 1. */
struct KWeightingLanes
{
    Double2 sb0, sb1, sb2, sa1, sa2, ha1, ha2;   // coefficients, the same in both lanes
    Double2 s1, s2, h1, h2;                      // section states, a channel per lane

    /** Loads the coefficients and the states of `channels` (1 or 2) channels; a missing second
        channel runs on zeros in lane 1 and is never stored back. */
    RIR_LANES static KWeightingLanes load (const std::array<Biquad, 2>& shelf, const std::array<Biquad, 2>& highPass, int channels) noexcept
    {
        const Biquad& s = shelf[0];
        const Biquad& h = highPass[0];
        const bool hasSecond = channels > 1;
        KWeightingLanes k;
        k.sb0 = Double2 { s.b0, s.b0 };
        k.sb1 = Double2 { s.b1, s.b1 };
        k.sb2 = Double2 { s.b2, s.b2 };
        k.sa1 = Double2 { s.a1, s.a1 };
        k.sa2 = Double2 { s.a2, s.a2 };
        k.ha1 = Double2 { h.a1, h.a1 };
        k.ha2 = Double2 { h.a2, h.a2 };
        k.s1 = Double2 { shelf[0].z1, hasSecond ? shelf[1].z1 : 0.0 };
        k.s2 = Double2 { shelf[0].z2, hasSecond ? shelf[1].z2 : 0.0 };
        k.h1 = Double2 { highPass[0].z1, hasSecond ? highPass[1].z1 : 0.0 };
        k.h2 = Double2 { highPass[0].z2, hasSecond ? highPass[1].z2 : 0.0 };
        return k;
    }

    RIR_LANES void store (std::array<Biquad, 2>& shelf, std::array<Biquad, 2>& highPass, int channels) const noexcept
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            shelf[static_cast<size_t> (ch)].z1 = s1[ch];
            shelf[static_cast<size_t> (ch)].z2 = s2[ch];
            highPass[static_cast<size_t> (ch)].z1 = h1[ch];
            highPass[static_cast<size_t> (ch)].z2 = h2[ch];
        }
    }

    /** One sample of each lane through both sections; returns the squares of the weighted
        samples. */
    RIR_LANES Double2 step (Double2 x) noexcept
    {
        const Double2 y1 = sb0 * x + s1;
        s1 = sb1 * x - sa1 * y1 + s2;
        s2 = sb2 * x - sa2 * y1;
        const Double2 y2 = y1 + h1;
        h1 = -2.0 * y1 - ha1 * y2 + h2;
        h2 = y1 - ha2 * y2;
        return y2 * y2;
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
