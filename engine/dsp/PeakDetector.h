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

struct CallValues;

/** The input side of a chunk in one call: each of `channels` (0..2) channels driven from in[ch]
    into driven[ch] (with the LOUD soft clip), its detector values taken (the sample-peak or
    true-peak detector), and those turned into the chunk's target gains in `targets`: c / v
    above the ceiling, else 1; with no channel every target is 1. Each driven[ch] is preceded by
    at least historyLength - 1 older samples; it and `targets` have room for lanePadding past n.
    A sample that is not finite, or that the drive would take beyond the float range, counts as
    silence from here on, meters included. Returns `inputPeak` raised by the chunk's input.
    One call for the whole input side: a call per step and channel costs more than the steps of
    a short chunk take. */
float detectTargets (const float* const* in, float* const* driven, int channels, float* targets, int n,
                     const CallValues& call, const SpreadTaps& taps, float inputPeak) noexcept;
} // namespace limitdsp
