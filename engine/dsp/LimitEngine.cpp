#include "engine/dsp/LimitEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

// With GCC the lane helpers below take 32-byte vectors by value; they are always inlined and
// never cross an ABI boundary, so the note that such arguments change the ABI without AVX does
// not apply.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif

// The kernels that run over whole chunks are also built for AVX2 and chosen at load time. The
// lanes carry out the same IEEE operations (no fused multiply-add) either way, so the output
// does not depend on the processor. ThreadSanitizer builds keep the default kernels only: the
// load-time resolver that picks a clone is instrumented, runs before the sanitizer's runtime is
// up and crashes the program at start.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__SANITIZE_THREAD__)
 #define RIR_CHUNK_KERNEL __attribute__ ((target_clones ("avx2", "default")))
#else
 #define RIR_CHUNK_KERNEL
#endif

// Helpers on lanes are always inlined, so that inside an AVX2 kernel they are built for AVX2
// too and no vector crosses a call.
#define RIR_LANES inline __attribute__ ((always_inline))

namespace
{
constexpr double pi = 3.141592653589793;

constexpr int historyLength = 16;   // the true-peak history ring; taps j = 0..15
constexpr int historyMask = historyLength - 1;
constexpr int lanePadding = 16;     // room for a last group of lanes that runs past the chunk

// The generator of POSIX drand48: x' = (a x + c) mod 2^48.
constexpr std::uint64_t lcgMultiplier = 0x5DEECE66DULL;
constexpr std::uint64_t lcgIncrement = 0xBULL;
constexpr std::uint64_t lcgMask = (std::uint64_t { 1 } << 48) - 1;
constexpr std::uint64_t ditherSeed = 1234;

// The float just below 1 by two units in the last place: a draw whose conversion rounded up to
// exactly 1 is pulled back below it.
constexpr float largestDraw = 0.9999999f;
constexpr float sixteenBitStep = 0x1p-15f;
constexpr float sixteenBitSteps = 32768.0f;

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

constexpr int lcgStreams = 8;
constexpr LcgJump lcgStride = lcgJump (lcgStreams);

/** A draw in 0..1: bits 16..47 of the state, converted to float (which may round up to 1). */
inline float drawFromState (std::uint64_t state) noexcept
{
    return static_cast<float> (static_cast<std::uint32_t> (state >> 16)) * 0x1p-32f;
}

//==============================================================================
// Samples side by side. The vector extension of GCC and Clang applies each IEEE operation lane
// by lane, so a lane gives exactly the bits of the scalar expression, whatever the width. The
// kernels are written once as templates and run on Lanes for whole groups and on float for the
// rest of a chunk.
typedef float Float8 __attribute__ ((vector_size (32)));
typedef std::int32_t Int8 __attribute__ ((vector_size (32)));
typedef float Float4 __attribute__ ((vector_size (16)));
typedef std::int32_t Int4 __attribute__ ((vector_size (16)));
typedef double Double2 __attribute__ ((vector_size (16)));

// Eight lanes fill an AVX2 register; Clang refuses 32-byte vectors by value in the default
// build of a kernel, so there the kernels run on four.
#if defined(__clang__)
using Lanes = Float4;
#else
using Lanes = Float8;
#endif
constexpr int laneWidth = static_cast<int> (sizeof (Lanes) / sizeof (float));

template <typename V>
RIR_LANES V splat (float x) noexcept
{
    if constexpr (std::is_same_v<V, Float8>)
        return Float8 { x, x, x, x, x, x, x, x };
    else if constexpr (std::is_same_v<V, Float4>)
        return Float4 { x, x, x, x };
    else
        return x;
}

template <typename V>
RIR_LANES V loadAs (const float* p) noexcept
{
    V v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

template <typename V>
RIR_LANES void storeTo (float* p, V v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}

/** A lane-wise choice; for float the condition is a bool, for vectors a lane mask. */
template <typename Condition, typename V>
RIR_LANES V select (Condition condition, V whenTrue, V whenFalse) noexcept
{
    return condition ? whenTrue : whenFalse;
}

// The forms of std::max and std::min, so that equal operands (+0 and -0) give the same one.
template <typename V> RIR_LANES V maxOf (V a, V b) noexcept { return a < b ? b : a; }
template <typename V> RIR_LANES V minOf (V a, V b) noexcept { return b < a ? b : a; }

template <typename V>
RIR_LANES auto bitsOf (V x) noexcept
{
    if constexpr (std::is_same_v<V, Float8>)
        return reinterpret_cast<Int8> (x);
    else
        return reinterpret_cast<Int4> (x);
}

template <typename V>
RIR_LANES V absOf (V x) noexcept
{
    if constexpr (std::is_same_v<V, float>)
        return std::fabs (x);
    else
        return reinterpret_cast<V> (bitsOf (x) & 0x7fffffff);
}

template <typename V>
RIR_LANES V copySign (V magnitude, V sign) noexcept
{
    if constexpr (std::is_same_v<V, float>)
        return std::copysign (magnitude, sign);
    else
        return reinterpret_cast<V> ((bitsOf (magnitude) & 0x7fffffff)
                                    | (bitsOf (sign) & std::numeric_limits<std::int32_t>::min()));
}

/** Truncation towards zero through a 32-bit integer (the dithered values stay far inside it). */
template <typename V>
RIR_LANES V truncated (V x) noexcept
{
    if constexpr (std::is_same_v<V, float>)
        return static_cast<float> (static_cast<std::int32_t> (x));
    else
        return __builtin_convertvector (__builtin_convertvector (x, decltype (bitsOf (x))), V);
}

/** The largest lane, for magnitudes (never -0 or NaN), where the order does not matter. */
RIR_LANES float largestLane (Lanes lanes) noexcept
{
    float largest = 0.0f;
    for (int l = 0; l < laneWidth; ++l)
        largest = maxOf (largest, lanes[l]);
    return largest;
}

/** Rounds to the nearest integer, halves away from zero, exactly as roundf for |x| < 2^23
    (dithered samples stay below 2^15 steps): truncation and the remainder x - trunc(x) are exact
    there, and the sign is copied so that -0.3 still gives -0. Unlike roundf it needs neither
    SSE4.1 nor a branch. */
template <typename V>
RIR_LANES V roundHalfAway (V x) noexcept
{
    const V whole = truncated (x);
    const V remainder = x - whole;
    const V up = select (remainder >= splat<V> (0.5f), splat<V> (1.0f), splat<V> (0.0f));
    const V down = select (remainder <= splat<V> (-0.5f), splat<V> (1.0f), splat<V> (0.0f));
    return copySign ((whole + up) - down, x);
}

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
    const V clipped = copySign (magnitude + splat<V> (0.35f) * (curve - magnitude), x);
    return select (magnitude > knee, clipped, x);
}

//==============================================================================
/** The settings of one call turned into the per-call values, all single precision. */
struct CallValues
{
    float drive = 1.0f;         // S
    float ceiling = 1.0f;       // c
    float knee = 0.6f;          // t
    float range = 1.2f;         // u
    float gainRelease = 0.0f;   // 1 - W
    float slowRise = 0.0f;      // 1 - X
    float slowFall = 0.0f;      // 1 - Y
    bool autoRelease = true;
    bool softClip = false;
    bool truePeak = true;
    bool dither = false;
};

CallValues makeCallValues (const LimitSettings& settings, double sampleRate) noexcept
{
    CallValues v;
    const float fs = static_cast<float> (sampleRate);
    const float thresholdDb = std::clamp (settings.thresholdDb, -30.0f, 0.0f);
    const float ceilingDb = std::clamp (settings.ceilingDb, -12.0f, 0.0f);
    v.drive = powf (10.0f, -thresholdDb * 0.05f);
    v.ceiling = powf (10.0f, ceilingDb * 0.05f) * 0.9995f;

    const bool isRecordSafe = settings.mode == 0;
    const bool isLoud = settings.mode == 2;
    float releaseMs = isRecordSafe ? 40.0f : settings.releaseMs;
    if (isLoud)
        releaseMs = releaseMs * 0.6f;   // the 1 ms floor below applies after the factor
    v.autoRelease = isRecordSafe || settings.autoRelease;
    v.softClip = isLoud;

    const float releaseSeconds = std::max (releaseMs, 1.0f) * 0.001f;
    const float w = expf (-1.0f / (fs * std::max (releaseSeconds, 0.00001f)));
    const float x = expf (-1.0f / (fs * std::max (8.0f * releaseSeconds, 0.00001f)));
    const float y = expf (-1.0f / (fs * 0.08f));
    v.gainRelease = 1.0f - w;
    v.slowRise = 1.0f - x;
    v.slowFall = 1.0f - y;

    v.knee = 0.6f * v.ceiling;
    v.range = 1.2f * v.ceiling;
    v.truePeak = settings.truePeak;
    v.dither = settings.dither;
    return v;
}

/** One K-weighting section, transposed direct form II, in 64-bit floats. */
inline double runSection (double x, double b0, double b1, double b2, double a1, double a2,
                          double& z1, double& z2) noexcept
{
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
}

//==============================================================================
/** One input sample on its way into the look-ahead: sanitised (a sample that is not finite, or
    that the drive would take beyond the float range, counts as silence from here on, meters
    included), metered into `peak`, driven and in LOUD soft-clipped. */
template <typename V>
RIR_LANES V driveSample (V x, V& peak, V drive, bool isLoud, V knee, V range) noexcept
{
    x = select (absOf (x * drive) <= splat<V> (std::numeric_limits<float>::max()), x, splat<V> (0.0f));
    peak = maxOf (peak, absOf (x));
    x = x * drive;
    return isLoud ? softClip (x, knee, range) : x;
}

/** Drives one channel of the chunk into `driven`; returns the input peak raised by it. */
RIR_CHUNK_KERNEL
float driveChannel (const float* in, float* driven, int n, float drive, bool isLoud, float knee, float range,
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

/** The detector value of every sample of the chunk: the magnitude of the sample 8 samples old
    and, with true peak on, of the three interpolated positions after it, each sum running
    j = 0..15 from the newest sample, two groups of lanes side by side. `driven` is preceded by
    at least 15 older samples and has room for a last two groups past n. The first channel
    stores its values into `peaks`, the second raises them. */
RIR_CHUNK_KERNEL
void detectPeaks (const float* driven, float* peaks, int n, bool truePeak, const float (&taps)[3][16],
                  bool isFirstChannel) noexcept
{
    Lanes tap[3][historyLength];
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < historyLength; ++j)
            tap[k][j] = splat<Lanes> (taps[k][j]);

    for (int i = 0; i < n; i += 2 * laneWidth)
    {
        const float* const newest = driven + i;
        Lanes peakA = absOf (loadAs<Lanes> (newest - 8));
        Lanes peakB = absOf (loadAs<Lanes> (newest - 8 + laneWidth));

        if (truePeak)
        {
            Lanes f0a {}, f0b {}, f1a {}, f1b {}, f2a {}, f2b {};
            for (int j = 0; j < historyLength; ++j)
            {
                const Lanes ha = loadAs<Lanes> (newest - j);
                const Lanes hb = loadAs<Lanes> (newest - j + laneWidth);
                f0a = f0a + tap[0][j] * ha;
                f0b = f0b + tap[0][j] * hb;
                f1a = f1a + tap[1][j] * ha;
                f1b = f1b + tap[1][j] * hb;
                f2a = f2a + tap[2][j] * ha;
                f2b = f2b + tap[2][j] * hb;
            }
            peakA = maxOf (maxOf (peakA, absOf (f0a)), maxOf (absOf (f1a), absOf (f2a)));
            peakB = maxOf (maxOf (peakB, absOf (f0b)), maxOf (absOf (f1b), absOf (f2b)));
        }

        if (! isFirstChannel)
        {
            peakA = maxOf (loadAs<Lanes> (peaks + i), peakA);
            peakB = maxOf (loadAs<Lanes> (peaks + i + laneWidth), peakB);
        }
        storeTo (peaks + i, peakA);
        storeTo (peaks + i + laneWidth, peakB);
    }
}

/** Turns the detector values of the chunk into target gains, c / v above the ceiling, else 1. */
RIR_CHUNK_KERNEL
void targetGains (float* values, int n, float ceiling) noexcept
{
    const Lanes c = splat<Lanes> (ceiling), one = splat<Lanes> (1.0f);
    for (int i = 0; i < n; i += laneWidth)
    {
        const Lanes v = loadAs<Lanes> (values + i);
        storeTo (values + i, select (v > c, c / v, one));
    }
}

/** Minima over every window of `span` values: spans of 1, 2, 4 ... up to the largest power of
    two p <= span, then the minimum of two overlapping spans of p, in place. values[k] becomes
    the minimum of values[k .. k + span - 1] for k < count; a minimum does not depend on the
    grouping. */
RIR_CHUNK_KERNEL
void windowMinima (float* values, int length, int span, int count) noexcept
{
    int power = 1;
    for (; 2 * power <= span; power *= 2)
        for (int k = 0; k < length - power; k += laneWidth)
            storeTo (values + k, minOf (loadAs<Lanes> (values + k), loadAs<Lanes> (values + k + power)));
    const int offset = span - power;
    for (int k = 0; k < count; k += laneWidth)
        storeTo (values + k, minOf (loadAs<Lanes> (values + k), loadAs<Lanes> (values + k + offset)));
}

/** One output sample: the delayed sample times the gain, held within the ceiling and, with u1
    and u2 given, dithered to the 16-bit grid. */
template <typename V>
RIR_LANES V outputSample (V delayed, V gain, V ceiling, const float* u1, const float* u2, int i) noexcept
{
    V o = minOf (maxOf (delayed * gain, -ceiling), ceiling);
    if (u1 != nullptr)
    {
        const V most = splat<V> (largestDraw);
        const V offset = (minOf (loadAs<V> (u1 + i), most) - minOf (loadAs<V> (u2 + i), most)) * splat<V> (sixteenBitStep);
        o = roundHalfAway ((o + offset) * splat<V> (sixteenBitSteps)) * splat<V> (sixteenBitStep);
    }
    return o;
}

/** Writes one channel of the output and returns the output peak raised by it. */
RIR_CHUNK_KERNEL
float writeOutput (const float* delayed, const float* gains, float* out, int n, float ceiling,
                   const float* u1, const float* u2, float outputPeak) noexcept
{
    Lanes peaks = splat<Lanes> (0.0f);
    const Lanes ceilings = splat<Lanes> (ceiling);
    int i = 0;
    for (; i + laneWidth <= n; i += laneWidth)
    {
        const Lanes o = outputSample (loadAs<Lanes> (delayed + i), loadAs<Lanes> (gains + i), ceilings, u1, u2, i);
        storeTo (out + i, o);
        peaks = maxOf (peaks, absOf (o));
    }
    for (; i < n; ++i)
    {
        out[i] = outputSample (delayed[i], gains[i], ceiling, u1, u2, i);
        outputPeak = maxOf (outputPeak, absOf (out[i]));
    }
    return maxOf (outputPeak, largestLane (peaks));
}

/** The envelopes and the moving average between calls. */
struct EnvelopeState
{
    float slow, gain;
    double averageSum;
    int averageIndex;
    float* averageRing;
    int length;   // d
};

/** The gain computer after the sliding minimum, for every sample of the chunk: slow envelope,
    gain envelope and the moving average over d samples, which becomes the applied gain;
    returns the smallest applied gain.
    The envelopes are kept in Float4 lanes so that the choices that follow the changing minima
    are selects, not branches that would keep being mispredicted; lane 0 holds the value. */
RIR_CHUNK_KERNEL
float followEnvelopes (EnvelopeState& state, const float* lowest, float* applied, int n, float slowFall,
                       float slowRise, float gainRelease, bool autoRelease) noexcept
{
    const int d = state.length;
    float* const averageRing = state.averageRing;
    int averageIndex = state.averageIndex;
    double averageSum = state.averageSum;
    const double averageLength = d;
    float smallestGain = 1.0f;

    Float4 slow = splat<Float4> (state.slow), gain = splat<Float4> (state.gain);
    const Float4 fall = splat<Float4> (slowFall), rise = splat<Float4> (slowRise), release = splat<Float4> (gainRelease);
    const Int4 followSlow = autoRelease ? Int4 { -1, -1, -1, -1 } : Int4 {};

    for (int i = 0; i < n; ++i)
    {
        const Float4 c = splat<Float4> (lowest[i]);

        // A single-precision step smaller than half a float step would leave an envelope short
        // of its target for good: an update that leaves an envelope unchanged lands on its
        // target instead (where it already is there, that changes nothing). Every other update
        // is the plain recursion.
        const Float4 slowNext = slow + (c - slow) * select (slow > c, fall, rise);
        slow = select (slowNext == slow, c, slowNext);

        const Float4 target = select (followSlow, minOf (slow, c), c);
        const Float4 released = gain + (target - gain) * release;
        gain = select (gain > c, c, select (released == gain, target, released));   // instant attack

        averageSum = (static_cast<double> (gain[0]) - static_cast<double> (averageRing[averageIndex])) + averageSum;
        averageRing[averageIndex] = gain[0];
        averageIndex = averageIndex + 1 == d ? 0 : averageIndex + 1;
        const float average = static_cast<float> (averageSum / averageLength);
        applied[i] = average;
        smallestGain = minOf (smallestGain, average);
    }

    state.slow = slow[0];
    state.gain = gain[0];
    state.averageSum = averageSum;
    state.averageIndex = averageIndex;
    return smallestGain;
}

/** `count` draws of the generator from `state`, in their serial order (per sample, channel 0
    first, u1 before u2), sorted into draws[2 ch + (0 for u1, 1 for u2)][sample]; returns the new
    state. Eight interleaved streams, each jumping eight steps at a time, give exactly the
    serial sequence without one long chain of dependent multiplications. */
template <int drawsPerSample>
std::uint64_t drawDither (std::uint64_t state, float* const (&draws)[4], int count) noexcept
{
    std::uint64_t streams[lcgStreams];
    std::uint64_t next = state;
    for (auto& stream : streams)
    {
        next = (next * lcgMultiplier + lcgIncrement) & lcgMask;
        stream = next;
    }

    // Draw k = lcgStreams m + q goes to sample k / drawsPerSample, list k % drawsPerSample.
    constexpr int samplesPerRound = lcgStreams / drawsPerSample;
    std::uint64_t last = state;
    int k = 0;
    for (int sample = 0; k + lcgStreams <= count; k += lcgStreams, sample += samplesPerRound)
    {
        for (int q = 0; q < lcgStreams; ++q)
            draws[q % drawsPerSample][sample + q / drawsPerSample] = drawFromState (streams[q]);
        last = streams[lcgStreams - 1];
        for (auto& stream : streams)
            stream = (stream * lcgStride.multiplier + lcgStride.increment) & lcgMask;
    }
    for (int q = 0; k + q < count; ++q)
    {
        draws[(k + q) % drawsPerSample][(k + q) / drawsPerSample] = drawFromState (streams[q]);
        last = streams[q];
    }
    return last;
}
} // namespace

void LimitEngine::prepare (double newSampleRate, int newNumChannels, int newMaxBlockSize)
{
    // A rate that is not a positive finite number (NaN, 0, negative, infinite) means 48 kHz;
    // an infinite one would otherwise reach lround and the ring sizes below.
    sampleRate = (newSampleRate > 0.0 && std::isfinite (newSampleRate)) ? newSampleRate : 48000.0;
    numChannels = std::clamp (newNumChannels, 1, 2);
    maxBlockSize = std::max (newMaxBlockSize, 16);

    const int d = std::max (8, static_cast<int> (std::lround (sampleRate * 0.0015)));
    lookahead = d;
    truePeakCentre = 8;
    latencySamples = d + 7;

    delaySize = 1;
    while (delaySize < d + 11)
        delaySize *= 2;

    for (auto& line : delayLines)
        line.assign (static_cast<size_t> (delaySize), 0.0f);

    const auto dequeLength = static_cast<size_t> (2 * d + 8);
    minDequeTimes.assign (dequeLength, 0);
    minDequeValues.assign (dequeLength, 1.0f);
    movingAverageRing.assign (static_cast<size_t> (d), 1.0f);

    // Windowed-sinc interpolator for the positions 0.25, 0.5 and 0.75 samples after the centre
    // sample; each row is normalised by its unrounded sum so that it passes DC with gain 1.
    for (int k = 0; k < 3; ++k)
    {
        const double fraction = (k + 1) * 0.25;
        double rowSum = 0.0;
        for (int j = 0; j < historyLength; ++j)
        {
            const double h = (j - truePeakCentre) + fraction;
            const double sinc = std::fabs (h) < 1e-9 ? 1.0 : std::sin (pi * h) / (pi * h);
            const double window = 0.5 + 0.5 * std::cos (pi * h / 9.0);
            const double value = sinc * window;
            interpolationTaps[k][j] = static_cast<float> (value);
            rowSum += value;
        }
        for (int j = 0; j < historyLength; ++j)
            interpolationTaps[k][j] = static_cast<float> (static_cast<double> (interpolationTaps[k][j]) / rowSum);
    }

    for (auto& history : truePeakHistory)
        history.assign (historyLength, 0.0f);

    // K-weighting of ITU-R BS.1770 at this rate: a high shelf of about +4 dB above 1.7 kHz,
    // then a high-pass at 38 Hz.
    Biquad shelf;
    {
        const double k = std::tan (5284.078578647628 / sampleRate);
        const double vh = std::pow (10.0, 0.19999219269866736);
        const double vb = std::pow (vh, 0.4996667741545416);
        const double q = 0.7071752369554196;
        const double a0 = 1.0 + k / q + k * k;
        shelf.b0 = (vh + vb * k / q + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / q + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / q + k * k) / a0;
    }
    Biquad highPass;
    {
        const double k = std::tan (119.8061151453059 / sampleRate);
        const double q = 0.5003270373238773;
        const double a0 = 1.0 + k / q + k * k;
        highPass.b0 = 1.0;
        highPass.b1 = -2.0;
        highPass.b2 = 1.0;
        highPass.a1 = 2.0 * (k * k - 1.0) / a0;
        highPass.a2 = (1.0 - k / q + k * k) / a0;
    }
    shelfStage.fill (shelf);
    highPassStage.fill (highPass);

    blockLength = std::max (1, static_cast<int> (std::lround (0.1 * sampleRate)));
    const int ringLength = std::max (1, static_cast<int> (std::trunc (3.0 * sampleRate / 4800.0))) + 1;
    loudnessRing.assign (static_cast<size_t> (ringLength), 0.0);

    // Working space (see process), every part with room for a last group of lanes past the chunk.
    const auto chunkRoom = static_cast<std::size_t> (maxBlockSize) + lanePadding;
    workspace.assign (2 * (static_cast<std::size_t> (latencySamples) + chunkRoom)
                          + 2 * (static_cast<std::size_t> (d - 1) + chunkRoom) + 4 * chunkRoom,
                      0.0f);

    // The reset: silence in the look-ahead, gain exactly 1, a fresh loudness window and dither
    // sequence (the vectors above were refilled whole).
    minDequeHead = 0;
    minDequeTail = 0;
    sampleCounter = 0;
    movingAverageIndex = 0;
    movingAverageSum = d;
    gainEnvelope = 1.0f;
    slowEnvelope = 1.0f;
    delayWriteIndex = 0;
    historyIndex = 0;
    blockEnergy = 0.0;
    blockCount = 0;
    ringIndex = 0;
    ringFill = 0;
    ditherState = ditherSeed;
}

void LimitEngine::process (float* const* channels, int numChannelsOffered, int numSamples) noexcept
{
    const int nCh = std::clamp (std::min (numChannelsOffered, numChannels), 0, 2);
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    const CallValues call = makeCallValues (settings, sampleRate);
    const int latency = latencySamples;
    const int delayMask = delaySize - 1;

    // Working space: per channel the latency samples before the chunk and the driven chunk;
    // d - 1 gains before the chunk and the gains of the chunk (target gains, later the applied
    // ones); the window minima; u1 and u2 of each channel. Each part has room past the chunk.
    const auto chunkRoom = static_cast<std::ptrdiff_t> (maxBlockSize) + lanePadding;
    float* const signal[2] = { workspace.data(), workspace.data() + latency + chunkRoom };
    float* const gains = signal[1] + latency + chunkRoom + (lookahead - 1);
    float* const lowest = gains + chunkRoom;
    float* const drawBase = lowest + (lookahead - 1) + chunkRoom;
    float* const draws[4] = { drawBase, drawBase + chunkRoom, drawBase + 2 * chunkRoom, drawBase + 3 * chunkRoom };

    // The detector depends only on the input, so it runs over the whole chunk first, channel by
    // channel. signal[ch][latency + i] holds the driven sample i of the chunk and the latency
    // samples before it the previous ones, so the delayed read of sample i is signal[ch][i].
    for (int ch = 0; ch < nCh; ++ch)
    {
        float* const sig = signal[ch];
        float* const driven = sig + latency;
        float* const line = delayLines[static_cast<size_t> (ch)].data();
        float* const history = truePeakHistory[static_cast<size_t> (ch)].data();
        for (int p = 0; p < latency; ++p)
            sig[p] = line[(delayWriteIndex - latency + p + delaySize) & delayMask];
        for (int age = 1; age < historyLength; ++age)
            driven[-age] = history[(historyIndex - age + historyLength) & historyMask];

        chunkInputPeak = driveChannel (channels[ch], driven, n, call.drive, call.softClip, call.knee, call.range, chunkInputPeak);
        detectPeaks (driven, gains, n, call.truePeak, interpolationTaps, ch == 0);

        // The driven samples go into the delay line and the history at the slots they would
        // have been written to one by one.
        for (int i = std::max (0, n - delaySize); i < n; ++i)
            line[(delayWriteIndex + i) & delayMask] = driven[i];
        for (int i = std::max (0, n - historyLength); i < n; ++i)
            history[(historyIndex + i) & historyMask] = driven[i];
    }
    delayWriteIndex = (delayWriteIndex + n) & delayMask;
    historyIndex = (historyIndex + n) & historyMask;

    if (nCh == 0)
        std::fill (gains, gains + n, 1.0f);
    else
        targetGains (gains, n, call.ceiling);

    if (call.dither && nCh == 2)
        ditherState = drawDither<4> (ditherState, draws, 4 * n);
    else if (call.dither && nCh == 1)
        ditherState = drawDither<2> (ditherState, draws, 2 * n);

    findLowestGains (gains, lowest, n);
    const float smallestGain = runGainComputer (lowest, gains, n, call.slowFall, call.slowRise, call.gainRelease, call.autoRelease);

    for (int ch = 0; ch < nCh; ++ch)
        chunkOutputPeak = writeOutput (signal[ch], gains, channels[ch], n, call.ceiling,
                                       call.dither ? draws[2 * ch] : nullptr, draws[2 * ch + 1], chunkOutputPeak);

    if (nCh == 2)
        measureLoudnessOfTwo (channels[0], channels[1], n);
    else if (nCh == 1)
        measureLoudnessOfOne (channels[0], n);
    else
        measureLoudnessOfNone (n);

    // -20 log10f is monotone in the gain, so the chunk's largest reduction is that of its
    // smallest gain.
    if (n > 0)
        chunkMaxGainReduction = std::max (chunkMaxGainReduction, -20.0f * log10f (std::max (smallestGain, 0.000001f)));

    meters.inputPeak.store (chunkInputPeak, std::memory_order_relaxed);
    meters.outputPeak.store (chunkOutputPeak, std::memory_order_relaxed);
    chunkInputPeak = 0.0f;
    chunkOutputPeak = 0.0f;

    // Raised only: the editor may take the value (exchange with 0) at any moment.
    float published = meters.maxGainReductionDb.load (std::memory_order_relaxed);
    while (chunkMaxGainReduction > published
           && ! meters.maxGainReductionDb.compare_exchange_weak (published, chunkMaxGainReduction, std::memory_order_relaxed))
    {
    }
    chunkMaxGainReduction = 0.0f;
}

void LimitEngine::findLowestGains (float* targets, float* lowest, int n) noexcept
{
    const int d = lookahead;
    const int dequeLength = 2 * d + 8;
    float* const dequeValues = minDequeValues.data();
    std::int64_t* const dequeTimes = minDequeTimes.data();
    const auto next = [dequeLength] (int index) noexcept { return index + 1 == dequeLength ? 0 : index + 1; };
    const auto previous = [dequeLength] (int index) noexcept { return (index == 0 ? dequeLength : index) - 1; };

    if (n < d)
    {
        // Short chunks run the deque sample by sample: drop the entries from the back that are
        // not smaller than g, push g, and let the oldest entry go once it is d samples old.
        int head = minDequeHead, tail = minDequeTail;
        std::int64_t counter = sampleCounter;
        for (int i = 0; i < n; ++i)
        {
            const float g = targets[i];
            while (head != tail && dequeValues[previous (tail)] >= g)
                tail = previous (tail);
            dequeValues[tail] = g;
            dequeTimes[tail] = counter;
            tail = next (tail);
            while (counter - dequeTimes[head] >= d)
                head = next (head);
            ++counter;
            lowest[i] = dequeValues[head];
        }
        minDequeHead = head;
        minDequeTail = tail;
        sampleCounter = counter;
        return;
    }

    // Longer chunks take the same minima without a data-dependent branch per sample. In front
    // of the chunk's targets go the d - 1 samples before it, each as the deque describes it: the
    // smallest target from that sample to the end of the previous chunk (infinite before the
    // first sample). Every window that reaches into the chunk has the same minimum with these
    // values as with the targets themselves.
    const std::int64_t firstTime = sampleCounter - (d - 1);   // the time of window[0]
    float* const window = targets - (d - 1);
    const int length = d - 1 + n;
    for (int k = 0, entry = minDequeHead; k < d - 1; ++k)
    {
        while (entry != minDequeTail && dequeTimes[entry] < firstTime + k)
            entry = next (entry);
        window[k] = entry == minDequeTail ? std::numeric_limits<float>::infinity() : dequeValues[entry];
    }
    std::memcpy (lowest, window, sizeof (float) * static_cast<size_t> (length));
    windowMinima (lowest, length, d, n);

    // The deque after the chunk: the samples of the last window whose target is smaller than
    // every later one, oldest at the head. That window lies inside the chunk since n >= d.
    float later = std::numeric_limits<float>::infinity();
    int slot = dequeLength;
    for (int k = length - 1; k >= length - d; --k)
    {
        if (window[k] < later)
        {
            later = window[k];
            --slot;
            dequeValues[slot] = window[k];
            dequeTimes[slot] = firstTime + k;
        }
    }
    minDequeHead = slot;
    minDequeTail = 0;
    sampleCounter += n;
}

float LimitEngine::runGainComputer (const float* lowest, float* applied, int n, float slowFall, float slowRise,
                                    float gainRelease, bool autoRelease) noexcept
{
    EnvelopeState state { slowEnvelope, gainEnvelope, movingAverageSum, movingAverageIndex, movingAverageRing.data(), lookahead };
    const float smallestGain = followEnvelopes (state, lowest, applied, n, slowFall, slowRise, gainRelease, autoRelease);
    slowEnvelope = state.slow;
    gainEnvelope = state.gain;
    movingAverageSum = state.averageSum;
    movingAverageIndex = state.averageIndex;
    return smallestGain;
}

void LimitEngine::measureLoudnessOfTwo (const float* left, const float* right, int n) noexcept
{
    // Both channels side by side in the two lanes of a Double2; they share one design (prepare
    // gives both the same coefficients), and the high-pass numerator is exactly 1, -2, 1.
    const Biquad& shelf = shelfStage[0];
    const Biquad& highPass = highPassStage[0];
    const Double2 sb0 { shelf.b0, shelf.b0 }, sb1 { shelf.b1, shelf.b1 }, sb2 { shelf.b2, shelf.b2 };
    const Double2 sa1 { shelf.a1, shelf.a1 }, sa2 { shelf.a2, shelf.a2 };
    const Double2 ha1 { highPass.a1, highPass.a1 }, ha2 { highPass.a2, highPass.a2 };
    Double2 s1 { shelfStage[0].z1, shelfStage[1].z1 }, s2 { shelfStage[0].z2, shelfStage[1].z2 };
    Double2 h1 { highPassStage[0].z1, highPassStage[1].z1 }, h2 { highPassStage[0].z2, highPassStage[1].z2 };

    // The block's count and sum stay in registers; the members are brought up to date only
    // where a block completes.
    int count = blockCount;
    double energy = blockEnergy;
    for (int i = 0; i < n; ++i)
    {
        const Double2 x { static_cast<double> (left[i]), static_cast<double> (right[i]) };
        const Double2 y1 = sb0 * x + s1;
        s1 = sb1 * x - sa1 * y1 + s2;
        s2 = sb2 * x - sa2 * y1;
        const Double2 y2 = y1 + h1;
        h1 = -2.0 * y1 - ha1 * y2 + h2;
        h2 = y1 - ha2 * y2;
        const Double2 squares = y2 * y2;
        addSampleEnergy (count, energy, squares[0] + squares[1]);
    }
    blockCount = count;
    blockEnergy = energy;

    shelfStage[0].z1 = s1[0];
    shelfStage[1].z1 = s1[1];
    shelfStage[0].z2 = s2[0];
    shelfStage[1].z2 = s2[1];
    highPassStage[0].z1 = h1[0];
    highPassStage[1].z1 = h1[1];
    highPassStage[0].z2 = h2[0];
    highPassStage[1].z2 = h2[1];
}

void LimitEngine::measureLoudnessOfOne (const float* samples, int n) noexcept
{
    Biquad shelf = shelfStage[0], highPass = highPassStage[0];
    int count = blockCount;
    double energy = blockEnergy;
    for (int i = 0; i < n; ++i)
    {
        const double y1 = runSection (static_cast<double> (samples[i]), shelf.b0, shelf.b1, shelf.b2, shelf.a1, shelf.a2, shelf.z1, shelf.z2);
        const double y2 = runSection (y1, highPass.b0, highPass.b1, highPass.b2, highPass.a1, highPass.a2, highPass.z1, highPass.z2);
        addSampleEnergy (count, energy, y2 * y2);
    }
    blockCount = count;
    blockEnergy = energy;
    shelfStage[0] = shelf;
    highPassStage[0] = highPass;
}

void LimitEngine::measureLoudnessOfNone (int n) noexcept
{
    // No channel, no energy: only the block count moves on.
    for (int i = 0; i < n; ++i)
        if (++blockCount >= blockLength)
            completeLoudnessBlock (blockCount, blockEnergy);
}

void LimitEngine::addSampleEnergy (int& count, double& energy, double sampleEnergy) noexcept
{
    energy += sampleEnergy;
    if (++count >= blockLength)
    {
        completeLoudnessBlock (count, energy);
        count = 0;
        energy = 0.0;
    }
}

void LimitEngine::completeLoudnessBlock (int count, double energy) noexcept
{
    const int ringLength = static_cast<int> (loudnessRing.size());
    loudnessRing[static_cast<size_t> (ringIndex)] = energy / count;
    ringIndex = (ringIndex + 1) % ringLength;
    ringFill = std::min (ringFill + 1, ringLength);
    double total = 0.0;
    for (int r = 0; r < ringFill; ++r)
        total += loudnessRing[static_cast<size_t> (r)];
    const double mean = total / std::max (1, ringFill);
    const double lufs = mean > 1e-12 ? 10.0 * std::log10 (mean) - 0.691 : -70.0;
    meters.loudnessLufs.store (static_cast<float> (lufs), std::memory_order_relaxed);
    blockEnergy = 0.0;
    blockCount = 0;
}
