#pragma once

// The input side of the limiter: the drive (with the LOUD soft clip) into the look-ahead, the
// sample-peak or true-peak detector over it, and the target gain each detected peak asks for.

#include "engine/dsp/CallValues.h"
#include "engine/dsp/SimdLanes.h"

#include <limits>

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

// The steps of the input side, built into the chunk kernel with it.
namespace detectorlanes
{
constexpr float softClipPull = 0.35f;   // LOUD: how far the clip pulls towards its curve

/** The LOUD soft clip: unchanged up to the knee t, above it pulled 35 % of the way towards a
    saturating curve that approaches t + u. Both sides are computed and one is selected. */
template <typename V>
RIR_LANES V softClip (V x, V knee, V range) noexcept
{
    const V magnitude = absOf (x);
    const V a = (magnitude - knee) / range;
    const V bend = range * a / (a + splat<V> (1.0f));
    // Near the top of the float range a overflows and the quotient is inf / inf; the curve has
    // reached its limit there.
    const V curve = select (absOf (a) == splat<V> (std::numeric_limits<float>::infinity()), knee + range, knee + bend);
    const V clipped = copySign (magnitude + splat<V> (softClipPull) * (curve - magnitude), x);
    return select (magnitude > knee, clipped, x);
}

/** One input sample on its way into the look-ahead: sanitised, metered into `peak`, driven
    and in LOUD soft-clipped. */
template <typename V>
RIR_LANES V driveSample (V x, V& peak, V drive, bool isLoud, V knee, V range) noexcept
{
    x = select (absOf (x * drive) <= splat<V> (std::numeric_limits<float>::max()), x, splat<V> (0.0f));
    peak = maxOf (peak, absOf (x));
    x = x * drive;
    return isLoud ? softClip (x, knee, range) : x;
}

/** Drives one channel of the chunk into `driven`; returns the input peak raised by it. A sample
    that is not finite, or that the drive would take beyond the float range, counts as silence
    from here on, meters included. */
RIR_LANES float driveChannel (const float* in, float* driven, int n, float drive, bool isLoud, float knee, float range,
                              float inputPeak) noexcept
{
    Lanes peaks = splat<Lanes> (0.0f);
    const Lanes drives = splat<Lanes> (drive), knees = splat<Lanes> (knee), ranges = splat<Lanes> (range);
    int i = 0;
    for (; i + laneWidth <= n; i += laneWidth)
        storeTo (driven + i, driveSample (loadAs<Lanes> (in + i), peaks, drives, isLoud, knees, ranges));
    for (; i < n; ++i)
        driven[i] = driveSample (in[i], inputPeak, drive, isLoud, knee, range);
    return maxOf (inputPeak, largestLane (peaks));
}

/** The target gain of a detector value v: c / v above the ceiling c, else 1. */
RIR_LANES Lanes targetGain (Lanes v, Lanes c) noexcept
{
    return select (v > c, c / v, splat<Lanes> (1.0f));
}

/** A group of lanes for the detector: its newest driven samples, where its detector values go
    and whether they raise the values of a channel before (or are stored as they are). */
struct DetectorGroup
{
    const float* newest;
    float* peaks;
    bool raises;
};

/** The true-peak detector values of `groups` groups of lanes: the magnitude of the sample 8
    samples old and of the three interpolated positions after it. Each interpolated sum runs
    j = 0..15 from the newest sample, the groups side by side. */
template <int groups>
RIR_LANES void detectStep (const DetectorGroup (&group)[groups], const SpreadTaps& taps) noexcept
{
    Lanes peak[groups];
    for (int g = 0; g < groups; ++g)
        peak[g] = absOf (loadAs<Lanes> (group[g].newest - truePeakCentre));

    Lanes f0[groups] = {}, f1[groups] = {}, f2[groups] = {};
    for (int j = 0; j < historyLength; ++j)
    {
        const Lanes tap0 = loadAs<Lanes> (taps[0][j]), tap1 = loadAs<Lanes> (taps[1][j]), tap2 = loadAs<Lanes> (taps[2][j]);
        for (int g = 0; g < groups; ++g)
        {
            const Lanes h = loadAs<Lanes> (group[g].newest - j);
            f0[g] = f0[g] + tap0 * h;
            f1[g] = f1[g] + tap1 * h;
            f2[g] = f2[g] + tap2 * h;
        }
    }
    for (int g = 0; g < groups; ++g)
        peak[g] = maxOf (maxOf (peak[g], absOf (f0[g])), maxOf (absOf (f1[g]), absOf (f2[g])));

    // In order: a group that raises may follow the group of the first channel it raises in the
    // same step.
    for (int g = 0; g < groups; ++g)
    {
        if (group[g].raises)
            peak[g] = maxOf (loadAs<Lanes> (group[g].peaks), peak[g]);
        storeTo (group[g].peaks, peak[g]);
    }
}

/** The true-peak detector value of every sample of the chunk. Each driven[ch] is preceded by at
    least historyLength - 1 older samples and has room for lanePadding past n. The first channel
    stores its values into `peaks`, the second raises them.

    Whole steps of detectorGroups groups keep nine sums in flight, enough for both adders despite
    the latency of each addition. A group left alone would wait out the whole chain of its sums:
    four groups left go as two pairs, and the last groups of two channels as one pair. */
template <int channels>
RIR_LANES void detectPeaks (const float* const* driven, float* peaks, int n, const SpreadTaps& taps) noexcept
{
    static_assert (detectorGroups == 3, "the whole steps below are written out for three groups");
    constexpr int pairGroups = 2;
    const int perChannel = (n + laneWidth - 1) / laneWidth;
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* const d = driven[ch];
        const bool raises = ch > 0;
        const auto groupAt = [&] (int i) __attribute__ ((always_inline)) { return DetectorGroup { d + i, peaks + i, raises }; };
        int i = 0, left = perChannel;
        for (; left >= detectorGroups && left != 2 * pairGroups; left -= detectorGroups, i += detectorGroups * laneWidth)
            detectStep<detectorGroups> ({ groupAt (i), groupAt (i + laneWidth), groupAt (i + 2 * laneWidth) }, taps);
        for (; left >= pairGroups; left -= pairGroups, i += pairGroups * laneWidth)
            detectStep<pairGroups> ({ groupAt (i), groupAt (i + laneWidth) }, taps);
        if (left > 0)
        {
            if constexpr (channels == 1)
                detectStep<1> ({ groupAt (i) }, taps);
            else if (raises)   // the first channel's last group, then the second's
                detectStep<pairGroups> ({ DetectorGroup { driven[0] + i, peaks + i, false }, groupAt (i) }, taps);
        }
    }
}

/** Turns the detector values of the chunk into target gains in place. (Made in the detector's
    steps instead, they cost it the register the ceiling takes: slower with long chunks.) */
RIR_LANES void targetGains (float* values, int n, float ceiling) noexcept
{
    const Lanes c = splat<Lanes> (ceiling);
    for (int i = 0; i < n; i += laneWidth)
        storeTo (values + i, targetGain (loadAs<Lanes> (values + i), c));
}

/** The sample-peak detector and the target gains in one pass: the largest magnitude of the
    channels' samples 8 samples old, the second channel's raising the first's. */
template <int channels>
RIR_LANES void samplePeakTargets (const float* const* driven, float* targets, int n, float ceiling) noexcept
{
    // The pointers taken once: the stores of the loop may alias the array they come from.
    const float* const first = driven[0];
    const float* const second = driven[channels - 1];
    const Lanes c = splat<Lanes> (ceiling);
    for (int i = 0; i < n; i += laneWidth)
    {
        Lanes v = absOf (loadAs<Lanes> (first + i - truePeakCentre));
        if constexpr (channels == 2)
            v = maxOf (v, absOf (loadAs<Lanes> (second + i - truePeakCentre)));
        storeTo (targets + i, targetGain (v, c));
    }
}
} // namespace detectorlanes

/** The first step of the input side of a chunk: each of `channels` (1 or 2) channels driven
    from in[ch] into driven[ch] (with the LOUD soft clip). driven[ch] has room for lanePadding
    past n. A sample that is not finite, or that the drive would take beyond the float range,
    counts as silence from here on, meters included. Returns `inputPeak` raised by the chunk's
    input. Built into the chunk kernel with detectTargets: a call of its own costs more than the
    steps of a short chunk take. */
template <int channels>
RIR_LANES float driveChunk (const float* const* in, float* const* driven, int n, const CallValues& call,
                            float inputPeak) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
        inputPeak = detectorlanes::driveChannel (in[ch], driven[ch], n, call.drive, call.softClip, call.knee, call.range, inputPeak);
    return inputPeak;
}

/** The second step: the detector values of the driven chunk (the sample-peak or true-peak
    detector), turned into the chunk's target gains in `targets`: c / v above the ceiling, else
    1. Each driven[ch] is preceded by at least historyLength - 1 older samples; it and `targets`
    have room for lanePadding past n. */
template <int channels>
RIR_LANES void detectTargets (const float* const* driven, float* targets, int n, const CallValues& call,
                              const SpreadTaps& taps) noexcept
{
    if (call.truePeak)
    {
        detectorlanes::detectPeaks<channels> (driven, targets, n, taps);
        detectorlanes::targetGains (targets, n, call.ceiling);
    }
    else
        detectorlanes::samplePeakTargets<channels> (driven, targets, n, call.ceiling);
}
} // namespace limitdsp
