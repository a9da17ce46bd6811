#include "engine/dsp/PeakDetector.h"

#include "engine/dsp/CallValues.h"
#include "engine/dsp/SimdLanes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace limitdsp
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr double positionStep = 0.25;           // samples between interpolated positions
constexpr double interpolatorWindowSpan = 9.0;  // the raised cosine reaches 0 at |h| = 9 samples
constexpr double sincCentreTolerance = 1e-9;    // |h| below it takes sinc(0) = 1
constexpr float softClipPull = 0.35f;           // LOUD: how far the clip pulls towards its curve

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
} // namespace

void designInterpolator (InterpolationTaps& taps) noexcept
{
    // Each row is normalised by its unrounded sum so that it passes DC with gain 1.
    for (int k = 0; k < interpolatedPositions; ++k)
    {
        const double fraction = (k + 1) * positionStep;
        double rowSum = 0.0;
        for (int j = 0; j < historyLength; ++j)
        {
            const double h = (j - truePeakCentre) + fraction;
            const double sinc = std::fabs (h) < sincCentreTolerance ? 1.0 : std::sin (pi * h) / (pi * h);
            const double window = 0.5 + 0.5 * std::cos (pi * h / interpolatorWindowSpan);
            const double value = sinc * window;
            taps[k][j] = static_cast<float> (value);
            rowSum += value;
        }
        for (int j = 0; j < historyLength; ++j)
            taps[k][j] = static_cast<float> (static_cast<double> (taps[k][j]) / rowSum);
    }
}

void spreadTaps (const InterpolationTaps& taps, SpreadTaps& spread) noexcept
{
    for (int k = 0; k < interpolatedPositions; ++k)
        for (int j = 0; j < historyLength; ++j)
            for (auto& copy : spread[k][j])
                copy = taps[k][j];
}

namespace
{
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

/** The detector values of `groups` groups of lanes from driven[i] on. Each interpolated sum runs
    j = 0..15 from the newest sample, the groups side by side. */
template <int groups>
RIR_LANES void detectStep (const float* driven, float* peaks, int i, bool truePeak, const SpreadTaps& taps,
                           bool isFirstChannel) noexcept
{
    const float* const newest = driven + i;
    Lanes peak[groups];
    for (int g = 0; g < groups; ++g)
        peak[g] = absOf (loadAs<Lanes> (newest - truePeakCentre + g * laneWidth));

    if (truePeak)
    {
        Lanes f0[groups] = {}, f1[groups] = {}, f2[groups] = {};
        for (int j = 0; j < historyLength; ++j)
        {
            const Lanes tap0 = loadAs<Lanes> (taps[0][j]), tap1 = loadAs<Lanes> (taps[1][j]), tap2 = loadAs<Lanes> (taps[2][j]);
            for (int g = 0; g < groups; ++g)
            {
                const Lanes h = loadAs<Lanes> (newest - j + g * laneWidth);
                f0[g] = f0[g] + tap0 * h;
                f1[g] = f1[g] + tap1 * h;
                f2[g] = f2[g] + tap2 * h;
            }
        }
        for (int g = 0; g < groups; ++g)
            peak[g] = maxOf (maxOf (peak[g], absOf (f0[g])), maxOf (absOf (f1[g]), absOf (f2[g])));
    }

    for (int g = 0; g < groups; ++g)
    {
        if (! isFirstChannel)
            peak[g] = maxOf (loadAs<Lanes> (peaks + i + g * laneWidth), peak[g]);
        storeTo (peaks + i + g * laneWidth, peak[g]);
    }
}
/** The detector value of every sample of the chunk: the magnitude of the sample 8 samples old
    and, with true peak on, of the three interpolated positions after it. `driven` is preceded
    by at least historyLength - 1 older samples and has room for lanePadding past n. The first
    channel stores its values into `peaks`, the second raises them.

    Whole steps of detectorGroups groups keep nine sums in flight, enough for both adders despite
    the latency of each addition; the groups left at the end of the chunk go one at a time. */
RIR_LANES void detectPeaks (const float* driven, float* peaks, int n, bool truePeak, const SpreadTaps& taps,
                            bool isFirstChannel) noexcept
{
    int i = 0;
    for (; i + detectorGroups * laneWidth <= n; i += detectorGroups * laneWidth)
        detectStep<detectorGroups> (driven, peaks, i, truePeak, taps, isFirstChannel);
    for (; i < n; i += laneWidth)
        detectStep<1> (driven, peaks, i, truePeak, taps, isFirstChannel);
}

/** Turns the detector values of the chunk into target gains in place: c / v above the ceiling,
    else 1. */
RIR_LANES void targetGains (float* values, int n, float ceiling) noexcept
{
    const Lanes c = splat<Lanes> (ceiling), one = splat<Lanes> (1.0f);
    for (int i = 0; i < n; i += laneWidth)
    {
        const Lanes v = loadAs<Lanes> (values + i);
        storeTo (values + i, select (v > c, c / v, one));
    }
}
} // namespace

RIR_CHUNK_KERNEL
float detectTargets (const float* const* in, float* const* driven, int channels, float* targets, int n,
                     const CallValues& call, const SpreadTaps& taps, float inputPeak) noexcept
{
    // The detector depends only on the input, so it runs over the whole chunk first, channel by
    // channel.
    for (int ch = 0; ch < channels; ++ch)
    {
        inputPeak = driveChannel (in[ch], driven[ch], n, call.drive, call.softClip, call.knee, call.range, inputPeak);
        detectPeaks (driven[ch], targets, n, call.truePeak, taps, ch == 0);
    }
    if (channels == 0)
        std::fill (targets, targets + n, 1.0f);
    else
        targetGains (targets, n, call.ceiling);
    return inputPeak;
}
} // namespace limitdsp
