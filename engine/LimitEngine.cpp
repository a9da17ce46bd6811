#include "engine/LimitEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr double pi = 3.141592653589793;

constexpr int historyLength = 16;   // the true-peak history ring; taps j = 0..15
constexpr int historyMask = historyLength - 1;
constexpr int scratchPadding = 8;   // room for a last group of lanes that runs past the chunk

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

constexpr int lcgStreams = 4;
constexpr LcgJump lcgStride = lcgJump (lcgStreams);

/** A draw in 0..1: bits 16..47 of the state, converted to float (which may round up to 1). */
inline float drawFromState (std::uint64_t state) noexcept
{
    return static_cast<float> (static_cast<std::uint32_t> (state >> 16)) * 0x1p-32f;
}

//==============================================================================
// Four samples side by side. The vector extension of GCC and Clang applies each IEEE operation
// lane by lane, so a lane gives exactly the bits of the scalar expression; the kernels below are
// written once as templates and run on Float4 for whole groups and on float for the rest.
typedef float Float4 __attribute__ ((vector_size (16)));
typedef std::int32_t Int4 __attribute__ ((vector_size (16)));

template <typename V> V splat (float x) noexcept;
template <> inline float splat<float> (float x) noexcept { return x; }
template <> inline Float4 splat<Float4> (float x) noexcept { return Float4 { x, x, x, x }; }

inline Float4 load4 (const float* p) noexcept { Float4 v; std::memcpy (&v, p, sizeof v); return v; }
inline void store4 (float* p, Float4 v) noexcept { std::memcpy (p, &v, sizeof v); }
inline float loadAs (const float* p, float) noexcept { return *p; }
inline Float4 loadAs (const float* p, Float4) noexcept { return load4 (p); }
inline void storeTo (float* p, float v) noexcept { *p = v; }
inline void storeTo (float* p, Float4 v) noexcept { store4 (p, v); }

inline float select (bool condition, float a, float b) noexcept { return condition ? a : b; }
inline Float4 select (Int4 condition, Float4 a, Float4 b) noexcept { return condition ? a : b; }

// The forms of std::max and std::min, so equal operands (+0 and -0) give the same one.
inline float maxOf (float a, float b) noexcept { return a < b ? b : a; }
inline Float4 maxOf (Float4 a, Float4 b) noexcept { return a < b ? b : a; }
inline float minOf (float a, float b) noexcept { return b < a ? b : a; }
inline Float4 minOf (Float4 a, Float4 b) noexcept { return b < a ? b : a; }

inline float absOf (float x) noexcept { return std::fabs (x); }
inline Float4 absOf (Float4 x) noexcept { return reinterpret_cast<Float4> (reinterpret_cast<Int4> (x) & 0x7fffffff); }

inline float copySign (float magnitude, float sign) noexcept { return std::copysign (magnitude, sign); }
inline Float4 copySign (Float4 magnitude, Float4 sign) noexcept
{
    return reinterpret_cast<Float4> ((reinterpret_cast<Int4> (magnitude) & 0x7fffffff)
                                     | (reinterpret_cast<Int4> (sign) & std::numeric_limits<std::int32_t>::min()));
}

/** Truncation towards zero through a 32-bit integer (the dithered values stay far inside it). */
inline float truncated (float x) noexcept { return static_cast<float> (static_cast<std::int32_t> (x)); }
inline Float4 truncated (Float4 x) noexcept { return __builtin_convertvector (__builtin_convertvector (x, Int4), Float4); }

/** Rounds to the nearest integer, halves away from zero, exactly as roundf for |x| < 2^23
    (dithered samples stay below 2^15 steps): truncation and the remainder x - trunc(x) are exact
    there, and the sign is copied so that -0.3 still gives -0. Unlike roundf it needs neither
    SSE4.1 nor a branch. */
template <typename V>
V roundHalfAway (V x) noexcept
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
V softClip (V x, V knee, V range) noexcept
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

/** Runs kernel (V, index) over 0..n-1: whole groups of four as Float4, the rest one by one. */
template <typename Kernel>
inline void forEachLane (int n, Kernel&& kernel) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        kernel (Float4 {}, i);
    for (; i < n; ++i)
        kernel (0.0f, i);
}

/** Largest |x| of a block, raising `peak`. Magnitudes are never -0 or NaN here, so the maximum
    does not depend on the order in which lanes meet. */
inline float raisePeak (float peak, const float* x, int n) noexcept
{
    Float4 lanes = splat<Float4> (peak);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        lanes = maxOf (lanes, absOf (load4 (x + i)));
    for (; i < n; ++i)
        peak = maxOf (peak, absOf (x[i]));
    for (int l = 0; l < 4; ++l)
        peak = maxOf (peak, lanes[l]);
    return peak;
}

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
/** Copies one channel of the chunk into `driven`, sanitises, meters, drives and (in LOUD)
    soft-clips it there; returns the input peak raised by this channel. `driven` has room for
    a last group of four past n, whose lanes are computed and never used. */
float driveChannel (const float* in, float* driven, int n, const CallValues& call, float inputPeak) noexcept
{
    std::memcpy (driven, in, sizeof (float) * static_cast<size_t> (n));
    const int groups = (n + 3) / 4;
    const Float4 drive = splat<Float4> (call.drive);

    // A sample that is not finite, or that the drive would take beyond the float range, counts
    // as silence from here on, meters included: it must reach neither the output nor the gain
    // computer nor the loudness filters.
    const Float4 largest = splat<Float4> (std::numeric_limits<float>::max());
    for (int k = 0; k < groups; ++k)
    {
        const Float4 x = load4 (driven + 4 * k);
        store4 (driven + 4 * k, select (absOf (x * drive) <= largest, x, Float4 {}));
    }
    inputPeak = raisePeak (inputPeak, driven, n);

    const Float4 knee = splat<Float4> (call.knee), range = splat<Float4> (call.range);
    for (int k = 0; k < groups; ++k)
    {
        Float4 x = load4 (driven + 4 * k) * drive;
        if (call.softClip)
            x = softClip (x, knee, range);
        store4 (driven + 4 * k, x);
    }
    return inputPeak;
}

/** The detector value of every sample of the chunk: the magnitude of the sample 8 samples old
    and, with true peak on, of the three interpolated positions after it, each sum running
    j = 0..15 from the newest sample, eight samples side by side. `driven` is preceded by at
    least 15 older samples and has room for a last group of eight past n. The first channel
    stores its values into `peaks`, the second raises them. */
void detectPeaks (const float* driven, float* peaks, int n, bool truePeak, const float (&taps)[3][16], bool isFirstChannel) noexcept
{
    Float4 tap[3][historyLength];
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < historyLength; ++j)
            tap[k][j] = splat<Float4> (taps[k][j]);

    for (int i = 0; i < n; i += 8)
    {
        const float* const newest = driven + i;
        Float4 peakA = absOf (load4 (newest - 8));
        Float4 peakB = absOf (load4 (newest - 4));

        if (truePeak)
        {
            Float4 f0a {}, f0b {}, f1a {}, f1b {}, f2a {}, f2b {};
            for (int j = 0; j < historyLength; ++j)
            {
                const Float4 ha = load4 (newest - j);
                const Float4 hb = load4 (newest - j + 4);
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
            peakA = maxOf (load4 (peaks + i), peakA);
            peakB = maxOf (load4 (peaks + i + 4), peakB);
        }
        store4 (peaks + i, peakA);
        store4 (peaks + i + 4, peakB);
    }
}

/** `count` draws of the generator from `state`, in their serial order (per sample, channel 0
    first, u1 before u2), sorted into draws[2 ch + (0 for u1, 1 for u2)][sample]; returns the new
    state. Four interleaved streams, each jumping four steps at a time, give exactly the serial
    sequence without one long chain of dependent multiplications. */
std::uint64_t drawDither (std::uint64_t state, float* const (&draws)[4], int numChannels, int count) noexcept
{
    const int perSampleShift = numChannels == 2 ? 2 : 1;   // draws per sample: 4 or 2
    const auto place = [&] (int k, std::uint64_t s) noexcept
    {
        draws[k & ((1 << perSampleShift) - 1)][k >> perSampleShift] = drawFromState (s);
    };

    std::uint64_t streams[lcgStreams];
    std::uint64_t next = state;
    for (auto& stream : streams)
    {
        next = (next * lcgMultiplier + lcgIncrement) & lcgMask;
        stream = next;
    }
    std::uint64_t last = state;
    int k = 0;
    for (; k + lcgStreams <= count; k += lcgStreams)
    {
        for (int q = 0; q < lcgStreams; ++q)
            place (k + q, streams[q]);
        last = streams[lcgStreams - 1];
        for (auto& stream : streams)
            stream = (stream * lcgStride.multiplier + lcgStride.increment) & lcgMask;
    }
    for (int q = 0; k + q < count; ++q)
    {
        place (k + q, streams[q]);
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

    // Working space, each part with room for a last group of lanes past the chunk: per channel
    // latencySamples of history and the chunk; d - 1 gains of the previous window and the gains
    // of the chunk; the sliding-minimum table over both; the four dither draws per sample (u1 and
    // u2 of each channel).
    signalStride = latencySamples + maxBlockSize + scratchPadding;
    const int windowLength = d - 1 + maxBlockSize + scratchPadding;
    workspace.assign (static_cast<size_t> (2 * signalStride + 2 * windowLength + 4 * (maxBlockSize + scratchPadding)), 0.0f);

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
    const float c = call.ceiling;
    const int latency = latencySamples;
    const int delayMask = delaySize - 1;
    const int scratchLength = maxBlockSize + scratchPadding;

    const int windowLength = lookahead - 1 + scratchLength;
    float* const signal[2] = { workspace.data(), workspace.data() + signalStride };
    float* const gains = workspace.data() + 2 * signalStride + (lookahead - 1);   // target gains, then applied gains
    float* const lowest = gains - (lookahead - 1) + windowLength;
    float* const draws[4] = { lowest + windowLength, lowest + windowLength + scratchLength,
                              lowest + windowLength + 2 * scratchLength, lowest + windowLength + 3 * scratchLength };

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

        chunkInputPeak = driveChannel (channels[ch], driven, n, call, chunkInputPeak);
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
        forEachLane (n, [&] (auto lane, int i) noexcept
        {
            using V = decltype (lane);
            const V v = loadAs (gains + i, lane);
            storeTo (gains + i, select (v > splat<V> (c), splat<V> (c) / v, splat<V> (1.0f)));
        });

    if (call.dither)
        ditherState = drawDither (ditherState, draws, nCh, 2 * n * nCh);

    findLowestGains (gains, lowest, n);

    const EnvelopeValues envelope { c, call.slowFall, call.slowRise, call.gainRelease, call.autoRelease };
    float smallestGain = 1.0f;
    if (nCh == 2)
        smallestGain = call.dither ? limitAndMeasure<2, true> (lowest, signal, channels, draws, n, envelope)
                                   : limitAndMeasure<2, false> (lowest, signal, channels, draws, n, envelope);
    else if (nCh == 1)
        smallestGain = call.dither ? limitAndMeasure<1, true> (lowest, signal, channels, draws, n, envelope)
                                   : limitAndMeasure<1, false> (lowest, signal, channels, draws, n, envelope);
    else
        smallestGain = limitAndMeasure<0, false> (lowest, signal, channels, draws, n, envelope);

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
    // first sample). Every window that starts there has the same minimum with these values as
    // with the targets themselves.
    const std::int64_t firstTime = sampleCounter - (d - 1);   // time of window[0]
    float* const window = targets - (d - 1);
    const int length = d - 1 + n;
    for (int k = 0, entry = minDequeHead; k < d - 1; ++k)
    {
        while (entry != minDequeTail && dequeTimes[entry] < firstTime + k)
            entry = next (entry);
        window[k] = entry == minDequeTail ? std::numeric_limits<float>::infinity() : dequeValues[entry];
    }

    // Minima over spans of 1, 2, 4 ... up to the largest power of two p <= d, then over d as the
    // minimum of two overlapping spans of p. A minimum does not depend on the grouping.
    std::memcpy (lowest, window, sizeof (float) * static_cast<size_t> (length));
    int span = 1;
    for (; 2 * span <= d; span *= 2)
        forEachLane (length - span, [lowest, span] (auto lane, int k) noexcept
        {
            storeTo (lowest + k, minOf (loadAs (lowest + k, lane), loadAs (lowest + k + span, lane)));
        });
    forEachLane (n, [lowest, offset = d - span] (auto lane, int i) noexcept
    {
        storeTo (lowest + i, minOf (loadAs (lowest + i, lane), loadAs (lowest + i + offset, lane)));
    });

    // The deque after the chunk: the samples of the last window whose target is smaller than
    // every later one, oldest at the head. The window lies inside the chunk since n >= d.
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

template <int channelCount, bool dither>
float LimitEngine::limitAndMeasure (const float* lowest, const float* const* delayed, float* const* out,
                                    const float* const* draws, int n, const EnvelopeValues& call) noexcept
{
    const int d = lookahead;
    float* const averageRing = movingAverageRing.data();
    int averageIndex = movingAverageIndex;
    double averageSum = movingAverageSum;
    const double averageLength = d;
    float smallestGain = 1.0f;
    float outputPeak = chunkOutputPeak;
    const float ceiling = call.ceiling;

    // The envelopes live in all four lanes of a Float4 so that every choice below is a select,
    // not a branch that the changing minima would keep mispredicting; each lane computes exactly
    // the scalar recursion.
    Float4 slow = splat<Float4> (slowEnvelope), gain = splat<Float4> (gainEnvelope);
    const Float4 fall = splat<Float4> (call.slowFall), rise = splat<Float4> (call.slowRise);
    const Float4 release = splat<Float4> (call.gainRelease);
    const Int4 useSlow = call.autoRelease ? Int4 { -1, -1, -1, -1 } : Int4 {};

    // Local copies keep the filter states in registers across the loop.
    std::array<Biquad, 2> shelf = shelfStage, highPass = highPassStage;

    for (int i = 0; i < n; ++i)
    {
        const Float4 c = splat<Float4> (lowest[i]);

        // A single-precision step smaller than half a float step would leave an envelope short
        // of its target for good: an update that leaves an envelope unchanged lands on its
        // target instead (when it already is there, that changes nothing). Every other update is
        // the plain recursion.
        const Float4 slowNext = slow + (c - slow) * select (slow > c, fall, rise);
        slow = select (slowNext == slow, c, slowNext);

        const Float4 target = select (useSlow, minOf (slow, c), c);
        const Float4 releaseNext = gain + (target - gain) * release;
        gain = select (gain > c, c, select (releaseNext == gain, target, releaseNext));   // instant attack

        averageSum = (static_cast<double> (gain[0]) - static_cast<double> (averageRing[averageIndex])) + averageSum;
        averageRing[averageIndex] = gain[0];
        averageIndex = averageIndex + 1 == d ? 0 : averageIndex + 1;
        const float applied = static_cast<float> (averageSum / averageLength);
        smallestGain = minOf (smallestGain, applied);

        double energy = 0.0;
        for (int ch = 0; ch < channelCount; ++ch)
        {
            float o = minOf (maxOf (delayed[ch][i] * applied, -ceiling), ceiling);
            if (dither)
            {
                const float offset = (minOf (draws[2 * ch][i], largestDraw) - minOf (draws[2 * ch + 1][i], largestDraw)) * sixteenBitStep;
                o = roundHalfAway ((o + offset) * sixteenBitSteps) * sixteenBitStep;
            }
            out[ch][i] = o;
            outputPeak = maxOf (outputPeak, absOf (o));

            auto& s1 = shelf[static_cast<size_t> (ch)];
            auto& s2 = highPass[static_cast<size_t> (ch)];
            const double y1 = runSection (static_cast<double> (o), s1.b0, s1.b1, s1.b2, s1.a1, s1.a2, s1.z1, s1.z2);
            const double y2 = runSection (y1, s2.b0, s2.b1, s2.b2, s2.a1, s2.a2, s2.z1, s2.z2);
            energy = energy + y2 * y2;
        }

        ++blockCount;
        blockEnergy += energy;
        if (blockCount >= blockLength)
            completeLoudnessBlock();
    }

    movingAverageIndex = averageIndex;
    movingAverageSum = averageSum;
    slowEnvelope = slow[0];
    gainEnvelope = gain[0];
    chunkOutputPeak = outputPeak;
    shelfStage = shelf;
    highPassStage = highPass;
    return smallestGain;
}

void LimitEngine::completeLoudnessBlock() noexcept
{
    const int ringLength = static_cast<int> (loudnessRing.size());
    loudnessRing[static_cast<size_t> (ringIndex)] = blockEnergy / blockCount;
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
