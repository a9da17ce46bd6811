#pragma once

// The input side of the limiter: the drive (with the LOUD soft clip) into the look-ahead, the
// sample-peak or true-peak detector over it, and the target gain each detected peak asks for.

#include "engine/dsp/SimdLanes.h"

namespace limitdsp
{
constexpr int historyLength = 16;          // samples the interpolator reads, newest first
constexpr int truePeakCentre = 8;          // the detector looks at the sample this many samples old
constexpr int interpolatedPositions = 3;   // 0.25, 0.5 and 0.75 samples after the centre sample
constexpr int detectorGroups = 3;          // groups of lanes the detector works on at once
static_assert (lanePadding >= laneWidth, "the detector writes a last group of lanes past the chunk");

using InterpolationTaps = float[interpolatedPositions][historyLength];

/** Each tap repeated across a group of lanes, so the detector reads it as a ready vector. */
constexpr int tapCopies = 8;
using SpreadTaps = float[interpolatedPositions][historyLength][tapCopies];

/** The taps spread for the detector. */
void spreadTaps (const InterpolationTaps& taps, SpreadTaps& spread) noexcept;

/** The windowed-sinc interpolator rows for the three positions after the centre sample. */
void designInterpolator (InterpolationTaps& taps) noexcept;

/** Drives one channel of the chunk into `driven`; returns the input peak raised by it. A sample
    that is not finite, or that the drive would take beyond the float range, counts as silence
    from here on, meters included. */
float driveChannel (const float* in, float* driven, int n, float drive, bool isLoud, float knee, float range,
                    float inputPeak) noexcept;

/** The detector value of every sample of the chunk: the magnitude of the sample 8 samples old
    and, with true peak on, of the three interpolated positions after it. `driven` is preceded
    by at least historyLength - 1 older samples and has room for lanePadding past n. The first
    channel stores its values into `peaks`, the second raises them. */
void detectPeaks (const float* driven, float* peaks, int n, bool truePeak, const SpreadTaps& taps,
                  bool isFirstChannel) noexcept;

/** Turns the detector values of the chunk into target gains in place: c / v above the ceiling,
    else 1. */
void targetGains (float* values, int n, float ceiling) noexcept;
} // namespace limitdsp
