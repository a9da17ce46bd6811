#include "engine/dsp/LimitEngine.h"

#include "engine/dsp/CallValues.h"
#include "engine/dsp/DitherSequence.h"
#include "engine/dsp/GainComputer.h"
#include "engine/dsp/Loudness.h"
#include "engine/dsp/PeakDetector.h"
#include "engine/dsp/SimdLanes.h"
#include "engine/dsp/SlidingMinimum.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

using namespace limitdsp;

namespace
{
constexpr double defaultSampleRate = 48000.0;   // stands in for a rate that is not usable
constexpr int smallestMaxBlockSize = 16;
constexpr double lookaheadSeconds = 0.0015;     // d = 1.5 ms of look-ahead ...
constexpr int shortestLookahead = 8;            // ... but never fewer samples than this
// The output leaves d + 7 samples after its input: the gain ramp of d samples ends on the sample
// the detector centres on, which is truePeakCentre - 1 samples behind the newest it reads.
constexpr int detectorDelay = truePeakCentre - 1;
// Each delay line has room for the look-ahead to move on over several chunks before it is moved
// back to the front: this many of the longest chunks, but no fewer samples than the second.
constexpr int delaySlackChunks = 4;
constexpr int smallestDelaySlack = 2048;
constexpr float smallestMeteredGain = 0.000001f;   // the gain-reduction meter stops at 120 dB
constexpr float gainToDb = -20.0f;              // reduction in dB = -20 log10 (gain)

static_assert (tapCopies >= laneWidth, "a spread tap fills a group of lanes");

// The driven chunk is read back from 15 samples before it (detector history) and from the
// latency samples before it (the delayed output); the history must fit in that latency.
static_assert (shortestLookahead + detectorDelay >= historyLength - 1,
               "the detector's history must lie inside the delayed samples in front of the chunk");

/** One output sample: the delayed sample times the gain, held within the ceiling and, with
    dither, moved to the 16-bit grid by the sample's dither offset (read only with dither). */
template <bool dither, typename V>
RIR_LANES V outputSample (V delayed, V gain, V ceiling, const float* ditherOffset) noexcept
{
    const V o = minOf (maxOf (delayed * gain, -ceiling), ceiling);
    if constexpr (dither)
        return ditherTo16Bits (o, loadAs<V> (ditherOffset));
    else
        return o;
}

RIR_LANES Double2 loadPair (const double* p) noexcept
{
    Double2 v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

/** Stores the samples of two channels as doubles, side by side per sample. */
RIR_LANES void storePairs (double* p, Lanes left, Lanes right) noexcept
{
    for (int j = 0; j < laneWidth; j += 2)
    {
        const Double4 pair { static_cast<double> (left[j]), static_cast<double> (right[j]),
                             static_cast<double> (left[j + 1]), static_cast<double> (right[j + 1]) };
        std::memcpy (p + 2 * j, &pair, sizeof pair);
    }
}

/** storePairs for the last group of a chunk, whose output is made after the loop. There the
    compiler builds the pairs of storePairs element by element with spills (about forty
    instructions more per stereo call, measured); spelled out in 128-bit steps of the x86-64
    baseline they take two dozen. In the loop storePairs stays: there the compiler makes the
    pairs in wide registers. */
template <typename V>
RIR_LANES void storeLastPairs (double* p, V left, V right) noexcept
{
#if defined(__SSE2__)
    constexpr int quarters = static_cast<int> (sizeof (V) / sizeof (__m128));
    for (int q = 0; q < quarters; ++q)
    {
        __m128 l, r;
        std::memcpy (&l, reinterpret_cast<const char*> (&left) + q * sizeof (__m128), sizeof l);
        std::memcpy (&r, reinterpret_cast<const char*> (&right) + q * sizeof (__m128), sizeof r);
        const __m128 first = _mm_unpacklo_ps (l, r), second = _mm_unpackhi_ps (l, r);   // l0 r0 l1 r1, l2 r2 l3 r3
        double* const out = p + 8 * q;
        _mm_storeu_pd (out, _mm_cvtps_pd (first));
        _mm_storeu_pd (out + 2, _mm_cvtps_pd (_mm_movehl_ps (first, first)));
        _mm_storeu_pd (out + 4, _mm_cvtps_pd (second));
        _mm_storeu_pd (out + 6, _mm_cvtps_pd (_mm_movehl_ps (second, second)));
    }
#else
    storePairs (p, left, right);
#endif
}

/** averagesOf for the last group of a chunk, whose sums the serial loop has only just stored,
    one by one: read as whole vectors, they would wait until all those stores had reached the
    cache (the core forwards a store only to a load that it covers), so each sum is read on its
    own (through a volatile pointer, which keeps the compiler from joining the reads again) and
    the vectors are put together in registers. */
template <typename V>
RIR_LANES V lastAverages (const double* sums, int length) noexcept
{
    constexpr int four = 4;
    const volatile double* const each = sums;
    const auto averagesFrom = [&] (int first) __attribute__ ((always_inline))
    {
        const Double4 s { each[first], each[first + 1], each[first + 2], each[first + 3] };
        return MovingAverage::averageOf (s, length);
    };
    if constexpr (sizeof (V) == sizeof (Float4))
        return averagesFrom (0);
    else
        return joinedHalves (averagesFrom (0), averagesFrom (four), std::make_integer_sequence<int, 2 * four>());
}

// How many groups of lanes the K-weighting runs behind the gain computer, and as samples. Two:
// the output of a group is then read back long after it was stored, not straight from the
// store buffer.
constexpr int loudnessLagGroups = 2;
constexpr int loudnessLag = loudnessLagGroups * laneWidth;

// The doubles the pending samples take: both channels of loudnessLag samples.
constexpr std::size_t pendingPairsRoom = 2 * loudnessLag;

// The output pairs move on by each chunk that leaves samples pending, through room for this
// many samples, before the pending samples are copied back to the front: short chunks skip most
// copies, while the pairs of long chunks stay in the same few kilobytes of cache.
constexpr int pairsSlack = 256;

/** The whole chunk in one loop that carries both serial chains: the envelopes of a group of
    lanes interleaved sample by sample with the K-weighting of the group before it (both
    channels side by side), which lies finished in the output by then. Neither chain waits for
    the other, so the core runs them overlapped. The output of a group is computed in lanes during
    the steps of the next group. Per sample the arithmetic is that of the plain per-sample
    limiter; only the order in which independent samples are worked on changes. */
template <int channels, bool withDither, bool isAutoRelease>
RIR_LANES void limitChunk (ChunkRun& run) noexcept
{
    // The input side first: the driven chunk, the dither offsets, the chunk's targets and their
    // window minima. The dither offsets of the whole chunk are drawn here: beside the envelopes,
    // the generator's streams would take the registers the serial chains need; and between the
    // drive and the detector they give the driven samples' stores time to reach the cache
    // before the true-peak detector reads them back at every offset, which the core cannot
    // forward from stores still in flight.
    const int n = run.n;
    run.inputPeak = driveChunk<channels> (run.out, run.driven, n, *run.call, run.inputPeak);
    if constexpr (withDither)
        if (n > 0)
            run.ditherState = drawDitherOffsets<channels> (run.ditherState, run.ditherOffsets[0], run.ditherOffsets[1], n);
    detectTargets<channels> (run.driven, run.window + (run.lookahead - 1), n, *run.call, *run.taps);
    slideWindowMinima (run.windowTail, run.window, n, run.lookahead);

    EnvelopeLanes envelopes = run.envelopes;
    MovingAverage average = run.average;
    KWeightingPipe filters = run.filters;
    double* __restrict const pairs = run.pairs;
    const float* __restrict const lowest = run.lowest;
    float* __restrict const gains = run.gains;
    const float* const delayed0 = run.delayed[0];
    const float* const delayed1 = run.delayed[1];
    float* const out0 = run.out[0];
    float* const out1 = run.out[1];
    const int blockLength = run.blockLength;
    double* const completed = run.completedBlocks;
    int completedCount = run.completedCount;
    double energy = run.blockEnergy;
    int count = run.blockCount;
    float smallestGain = run.smallestGain, outputPeak = run.outputPeak;
    Lanes peaks = splat<Lanes> (0.0f), smallestGains = splat<Lanes> (smallestGain);
    const Lanes ceilings = splat<Lanes> (run.ceiling);
    const float ceiling = run.ceiling;
    const float* const dither0 = run.ditherOffsets[0];
    const float* const dither1 = run.ditherOffsets[1];

    // The serial loop keeps only the moving average's running sum; the divisions that make the
    // gains from the sums run a group at a time when the group's output is made.
    double* __restrict const sums = run.averageSums;
    const auto gainStep = [&] (int i) __attribute__ ((always_inline))
    {
        sums[i] = average.pushToSum (envelopes.template step<isAutoRelease ? 1 : 0> (lowest[i]));
    };
    // A completed block only records its energy here: a call would make the compiler keep the
    // filter states in memory for the whole loop.
    const auto addEnergy = [&] (Double2 squares) __attribute__ ((always_inline))
    {
        energy += sampleEnergy<channels> (squares);
        if (__builtin_expect (++count >= blockLength, 0))
        {
            completed[completedCount++] = energy;
            count = 0;
            energy = 0.0;
        }
    };
    // The filters run one sample behind on the high-pass: step i weighs sample i - 1. Only the
    // first step of a chunk may find no shelved sample and start the run instead; the steps
    // built without that check (mayStart false) keep the sample in registers.
    bool hasShelved = run.hasShelved;
    const auto loudnessStep = [&] (int i, auto mayStart) __attribute__ ((always_inline))
    {
        const Double2 x = loadPair (pairs + 2 * i);
        if (decltype (mayStart)::value && ! hasShelved)
        {
            filters.start (x);
            hasShelved = true;
        }
        else
            addEnergy (filters.next (x));
    };
    const auto outputGroup = [&] (int i, auto isLast) __attribute__ ((always_inline))
    {
        Lanes gain;
        if constexpr (decltype (isLast)::value)
            gain = lastAverages<Lanes> (sums + i, average.length);
        else
            gain = averagesOf (sums + i, average.length);
        smallestGains = minOf (smallestGains, gain);
        const Lanes left = outputSample<withDither> (loadAs<Lanes> (delayed0 + i), gain, ceilings, dither0 + i);
        storeTo (out0 + i, left);
        peaks = maxOf (peaks, absOf (left));
        Lanes right = splat<Lanes> (0.0f);
        if constexpr (channels == 2)
        {
            right = outputSample<withDither> (loadAs<Lanes> (delayed1 + i), gain, ceilings, dither1 + i);
            storeTo (out1 + i, right);
            peaks = maxOf (peaks, absOf (right));
        }
        if constexpr (decltype (isLast)::value)
            storeLastPairs (pairs + 2 * i, left, right);
        else
            storePairs (pairs + 2 * i, left, right);
    };

    // The K-weighting runs loudnessLag samples behind; the samples it starts with are the last
    // ones of the call before when those were left pending, so the first gains of a chunk
    // overlap with them too.
    const int whole = n - n % laneWidth;
    constexpr int lag = loudnessLag;
    const bool hasPending = run.hasPending;
    const int firstWeighed = hasPending ? 0 : lag;   // the group whose steps weigh a first sample
    const auto runSteps = [&] (int group, int from, int to, auto weighs, auto mayStart) __attribute__ ((always_inline))
    {
        for (int j = from; j < to; ++j)
        {
            gainStep (group + j);
            if constexpr (decltype (weighs)::value)
                loudnessStep (group - lag + j, mayStart);
        }
    };
    // The output of a group is made halfway through the steps of the next one, when its gains
    // are long known: there its work fills the gaps of both chains best (measured: made before
    // or after the steps, or split in two, it holds the chains up longer).
    constexpr int halfGroup = laneWidth / 2;
    const auto runGroup = [&] (int group, auto weighs, auto mayStart) __attribute__ ((always_inline))
    {
        runSteps (group, 0, halfGroup, weighs, mayStart);
        if (group >= laneWidth)
            outputGroup (group - laneWidth, std::false_type {});
        runSteps (group, halfGroup, laneWidth, weighs, mayStart);
    };
    for (int group = 0; group < whole; group += laneWidth)
    {
        if (group < firstWeighed)
            runGroup (group, std::false_type {}, std::false_type {});
        else if (group == firstWeighed)
            runGroup (group, std::true_type {}, std::true_type {});
        else
            runGroup (group, std::true_type {}, std::false_type {});
    }
    if (whole > 0)
        outputGroup (whole - laneWidth, std::true_type {});

    // The samples after the last whole group, one by one.
    for (int i = whole; i < n; ++i)
    {
        gainStep (i);
        gains[i] = MovingAverage::averageOf (sums[i], average.length);
        smallestGain = minOf (smallestGain, gains[i]);
    }
    for (int i = whole; i < n; ++i)
    {
        const float left = outputSample<withDither> (delayed0[i], gains[i], ceiling, dither0 + i);
        out0[i] = left;
        outputPeak = maxOf (outputPeak, absOf (left));
        float right = 0.0f;
        if constexpr (channels == 2)
        {
            right = outputSample<withDither> (delayed1[i], gains[i], ceiling, dither1 + i);
            out1[i] = right;
            outputPeak = maxOf (outputPeak, absOf (right));
        }
        pairs[2 * i] = static_cast<double> (left);
        pairs[2 * i + 1] = static_cast<double> (right);
    }
    // The last lag samples are left to the next call when the chunk ends on a whole group and no
    // loudness block can complete in them (nor in the shelved sample before them): the meter
    // then shows the same after this call. Weighed so far: up to whole - lag, from -lag with
    // pending samples and from 0 without.
    const int weighed = hasPending ? whole - lag : std::max (whole - lag, 0);
    run.isDeferred = whole == n && n >= lag && count + lag + 1 < blockLength;
    if (! run.isDeferred)
    {
        for (int i = weighed; i < n; ++i)
            loudnessStep (i, std::true_type {});
        if (hasShelved)
            addEnergy (filters.finish());
        hasShelved = false;
    }

    // Only the states go back: the steps, the ring and the coefficients stay as the run has them
    // (stored whole, the average's index and length went out as one 64-bit vector store, in a
    // form valgrind 3.19 cannot run).
    run.envelopes.slow = envelopes.slow;
    run.envelopes.gain = envelopes.gain;
    run.average.sum = average.sum;
    run.average.index = average.index;
    run.filters.z1 = filters.z1;
    run.filters.z2 = filters.z2;
    run.filters.shelved = filters.shelved;
    run.hasShelved = hasShelved;
    run.blockEnergy = energy;
    run.blockCount = count;
    run.completedCount = completedCount;
    run.smallestGain = minOf (smallestGain, smallestLane (smallestGains));
    run.outputPeak = maxOf (outputPeak, largestLane (peaks));
}

// The chunk built once per channel count, dither and release choice, each also for AVX2.
RIR_CHUNK_KERNEL void limitStereoChunk (ChunkRun& run) noexcept { limitChunk<2, false, true> (run); }
RIR_CHUNK_KERNEL void limitDitheredStereoChunk (ChunkRun& run) noexcept { limitChunk<2, true, true> (run); }
RIR_CHUNK_KERNEL void limitMonoChunk (ChunkRun& run) noexcept { limitChunk<1, false, true> (run); }
RIR_CHUNK_KERNEL void limitDitheredMonoChunk (ChunkRun& run) noexcept { limitChunk<1, true, true> (run); }
RIR_CHUNK_KERNEL void limitStereoChunkFixedRelease (ChunkRun& run) noexcept { limitChunk<2, false, false> (run); }
RIR_CHUNK_KERNEL void limitDitheredStereoChunkFixedRelease (ChunkRun& run) noexcept { limitChunk<2, true, false> (run); }
RIR_CHUNK_KERNEL void limitMonoChunkFixedRelease (ChunkRun& run) noexcept { limitChunk<1, false, false> (run); }
RIR_CHUNK_KERNEL void limitDitheredMonoChunkFixedRelease (ChunkRun& run) noexcept { limitChunk<1, true, false> (run); }

/** Whether two snapshots hold the same bits in every setting, so that the per-call values of
    one serve the other. As bits, the test is a few integer operations; a setting of -0 against
    +0 only costs values worked out again, and a NaN setting does not ask for them every call. */
bool haveSameBits (const LimitSettings& a, const LimitSettings& b) noexcept
{
    const auto bits = [] (float x) noexcept
    {
        std::uint32_t u;
        std::memcpy (&u, &x, sizeof u);
        return u;
    };
    const bool sameSwitches = a.autoRelease == b.autoRelease && a.truePeak == b.truePeak && a.dither == b.dither;
    return ((bits (a.thresholdDb) ^ bits (b.thresholdDb)) | (bits (a.ceilingDb) ^ bits (b.ceilingDb))
            | (bits (a.releaseMs) ^ bits (b.releaseMs)) | static_cast<std::uint32_t> (a.mode ^ b.mode)) == 0
           && sameSwitches;
}

/** The chunk kernel for a channel count (1 or 2), dither and automatic release. */
void (*chunkKernel (int channels, bool dither, bool autoRelease) noexcept) (ChunkRun&)
{
    if (autoRelease)
        return channels == 2 ? (dither ? limitDitheredStereoChunk : limitStereoChunk)
                             : (dither ? limitDitheredMonoChunk : limitMonoChunk);
    return channels == 2 ? (dither ? limitDitheredStereoChunkFixedRelease : limitStereoChunkFixedRelease)
                         : (dither ? limitDitheredMonoChunkFixedRelease : limitMonoChunkFixedRelease);
}
} // namespace

void LimitEngine::prepare (double newSampleRate, int newNumChannels, int newMaxBlockSize)
{
    // A rate that is not a positive finite number (NaN, 0, negative, infinite) means 48 kHz;
    // an infinite one would otherwise reach lround and the ring sizes below.
    sampleRate = (newSampleRate > 0.0 && std::isfinite (newSampleRate)) ? newSampleRate : defaultSampleRate;
    numChannels = std::clamp (newNumChannels, 1, 2);
    maxBlockSize = std::max (newMaxBlockSize, smallestMaxBlockSize);

    const int d = std::max (shortestLookahead, static_cast<int> (std::lround (sampleRate * lookaheadSeconds)));
    lookahead = d;
    truePeakCentre = limitdsp::truePeakCentre;
    latencySamples = d + detectorDelay;

    const auto chunkRoom = static_cast<std::size_t> (maxBlockSize) + lanePadding;
    delaySlack = std::max (delaySlackChunks * maxBlockSize, smallestDelaySlack);
    for (auto& line : delayLines)
        line.assign (static_cast<size_t> (latencySamples + delaySlack) + chunkRoom, 0.0f);
    delayStart = { 0, 0 };

    windowTail.assign (static_cast<size_t> (d - 1), std::numeric_limits<float>::infinity());
    movingAverageRing.assign (static_cast<size_t> (d), 1.0);

    designInterpolator (interpolationTaps);
    spreadTaps (interpolationTaps, spreadInterpolationTaps);

    Biquad shelf, highPass;
    designKWeighting (sampleRate, shelf, highPass);
    shelfStage.fill (shelf);
    highPassStage.fill (highPass);
    kWeighting = KWeightingPipe::coefficientsOf (shelf, highPass);

    blockLength = loudnessBlockLength (sampleRate);
    loudnessRing.assign (static_cast<size_t> (loudnessRingLength (sampleRate)), 0.0);
    completedBlocks.assign (static_cast<size_t> (maxBlockSize / blockLength + 1), 0.0);
    outputPairs.assign (pendingPairsRoom + 2 * (static_cast<size_t> (pairsSlack + maxBlockSize) + lanePadding), 0.0);

    layout.gains = 0;
    layout.window = layout.gains + chunkRoom;
    layout.dither[0] = layout.window + static_cast<std::size_t> (windowRoom (d, maxBlockSize));
    layout.dither[1] = layout.dither[0] + chunkRoom;
    layout.size = layout.dither[1] + chunkRoom;
    workspace.assign (layout.size, 0.0f);
    averageSums.assign (chunkRoom, 0.0);

    // The reset: silence in the look-ahead, gain exactly 1, a fresh loudness window and dither
    // sequence (the vectors above were refilled whole). The run points at the workspace for
    // good; its filters and kernel are chosen by the first call with channels, its envelope
    // steps by the first call.
    sampleCounter = 0;
    ringIndex = 0;
    ringFill = 0;
    run = ChunkRun {};
    run.call = &callValues;
    run.taps = &spreadInterpolationTaps;
    run.windowTail = windowTail.data();
    run.window = workspace.data() + layout.window;
    run.lookahead = d;
    run.lowest = run.window;
    run.gains = workspace.data() + layout.gains;
    run.ditherOffsets[0] = workspace.data() + layout.dither[0];
    run.ditherOffsets[1] = workspace.data() + layout.dither[1];
    run.averageSums = averageSums.data();
    run.pairs = outputPairs.data() + pendingPairsRoom;
    run.envelopes = EnvelopeLanes (1.0f, 1.0f, 0.0f, 0.0f, 0.0f, true);
    run.average = MovingAverage { movingAverageRing.data(), static_cast<double> (d), 0, d };
    run.blockLength = blockLength;
    run.completedBlocks = completedBlocks.data();
    run.ditherState = ditherSeed;
    runChannels = 0;
    runKernel = nullptr;
    callValuesAreCurrent = false;
    shownReductionDb = std::numeric_limits<float>::quiet_NaN();
}

void LimitEngine::useSettings() noexcept
{
    callValues = makeCallValues (settings, sampleRate);
    callSettings = settings;
    callValuesAreCurrent = true;

    const CallValues& call = callValues;
    run.ceiling = call.ceiling;
    run.envelopes = EnvelopeLanes (run.envelopes.slow[0], run.envelopes.gain[0], call.slowFall, call.slowRise,
                                   call.gainRelease, call.autoRelease);
    if (runChannels > 0)
        runKernel = chunkKernel (runChannels, call.dither, call.autoRelease);
}

void LimitEngine::moveRunTo (int channels) noexcept
{
    // No shelved sample waits when the channels change: a chunk either ends the run of the
    // filters or leaves samples pending, which are weighed before the change.
    if (runChannels > 0)
        run.filters.store (shelfStage, highPassStage, runChannels);
    run.filters = KWeightingPipe::load (kWeighting, shelfStage, highPassStage, channels);
    runChannels = channels;
    runKernel = chunkKernel (channels, callValues.dither, callValues.autoRelease);
}

void LimitEngine::process (float* const* channels, int numChannelsOffered, int numSamples) noexcept
{
    const int nCh = std::clamp (std::min (numChannelsOffered, numChannels), 0, 2);
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    if (! (callValuesAreCurrent && haveSameBits (settings, callSettings)))
        useSettings();
    const CallValues& call = callValues;
    const int latency = latencySamples;
    const int d = lookahead;

    // signal[ch][latency + i] holds the driven sample i of the chunk and the latency samples
    // before it the previous ones, so the delayed read of sample i is signal[ch][i].
    const auto second = static_cast<size_t> (numChannels - 1);
    float* const signal[2] = { delayLines[0].data() + delayStart[0], delayLines[second].data() + delayStart[second] };
    sampleCounter += n;

    // The group left pending by the last call is weighed with the channels it was made for.
    if (run.hasPending && runChannels != nCh)
        weighPendingLoudness();

    float smallestGain = 1.0f;
    if (nCh == 0)
    {
        // No input: every target is 1.
        float* const window = run.window;
        std::fill (window + (d - 1), window + (d - 1) + n, 1.0f);
        slideWindowMinima (run.windowTail, window, n, d);
        float* const gains = workspace.data() + layout.gains;
        const float* const lowest = window;
        EnvelopeState envelope { run.envelopes.slow[0], run.envelopes.gain[0], run.average.sum, run.average.index,
                                 movingAverageRing.data(), d };
        smallestGain = followEnvelopes (envelope, lowest, gains, n, call.slowFall, call.slowRise, call.gainRelease, call.autoRelease);
        run.envelopes = EnvelopeLanes (envelope.slow, envelope.gain, call.slowFall, call.slowRise, call.gainRelease, call.autoRelease);
        run.average.sum = envelope.averageSum;
        run.average.index = envelope.averageIndex;
        measureLoudnessOfNone (n);
    }
    else
    {
        if (runChannels != nCh)
            moveRunTo (nCh);
        run.delayed[0] = signal[0];
        run.delayed[1] = signal[nCh - 1];   // the kernel for nCh channels reads only those
        run.driven[0] = signal[0] + latency;
        run.driven[1] = signal[nCh - 1] + latency;
        run.out[0] = channels[0];
        run.out[1] = channels[nCh - 1];
        run.n = n;
        run.completedCount = 0;
        run.smallestGain = 1.0f;
        runKernel (run);

        // The samples left pending must lie in front of the pairs of the next call: the pairs
        // move on by the chunk, and back to the front with the pending samples only when the
        // slack is used up.
        run.hasPending = run.isDeferred;
        double* const firstPairs = outputPairs.data() + pendingPairsRoom;
        if (! run.isDeferred)
            run.pairs = firstPairs;
        else if ((run.pairs += 2 * n) > firstPairs + 2 * pairsSlack)
        {
            std::memcpy (outputPairs.data(), run.pairs - pendingPairsRoom, pendingPairsRoom * sizeof (double));
            run.pairs = firstPairs;
        }
        smallestGain = run.smallestGain;
        // The blocks the chunk completed, in order; the block in progress stays in the run.
        for (int b = 0; b < run.completedCount; ++b)
            completeLoudnessBlock (blockLength, completedBlocks[static_cast<size_t> (b)]);
    }

    // The newest latency samples become the look-ahead of the next call: the look-ahead moves
    // on by the chunk, and back to the front of the line only when the slack is used up.
    for (int ch = 0; ch < nCh; ++ch)
    {
        int& start = delayStart[static_cast<size_t> (ch)];
        start += n;
        if (start > delaySlack)
        {
            float* const line = delayLines[static_cast<size_t> (ch)].data();
            std::memmove (line, line + start, sizeof (float) * static_cast<size_t> (latency));
            start = 0;
        }
    }

    meters.inputPeak.store (run.inputPeak, std::memory_order_relaxed);
    meters.outputPeak.store (run.outputPeak, std::memory_order_relaxed);
    run.inputPeak = 0.0f;
    run.outputPeak = 0.0f;

    // -20 log10f is monotone in the gain, so the chunk's largest reduction is that of its
    // smallest gain; and while the meter still shows the reduction of a gain this call's
    // smallest gain does not undercut, it cannot be raised and the logarithm is not needed.
    float published = meters.maxGainReductionDb.load (std::memory_order_relaxed);
    if (n > 0 && ! (published == shownReductionDb && smallestGain >= shownReductionGain))
        chunkMaxGainReduction = std::max (chunkMaxGainReduction, gainToDb * log10f (std::max (smallestGain, smallestMeteredGain)));

    // Raised only: the editor may take the value (exchange with 0) at any moment.
    while (chunkMaxGainReduction > published)
    {
        if (meters.maxGainReductionDb.compare_exchange_weak (published, chunkMaxGainReduction, std::memory_order_relaxed))
        {
            shownReductionDb = chunkMaxGainReduction;
            shownReductionGain = smallestGain;
            break;
        }
    }
    chunkMaxGainReduction = 0.0f;
}

void LimitEngine::weighPendingLoudness() noexcept
{
    // The pending samples were made with the channels of the run, whose filters hold them.
    const int channels = runChannels;
    KWeightingPipe& filters = run.filters;
    const auto addEnergy = [this, channels] (Double2 squares) noexcept
    {
        run.blockEnergy += channels == 2 ? squares[0] + squares[1] : squares[0];
        if (++run.blockCount >= blockLength)
            completeBlockInProgress();
    };
    const double* const pending = run.pairs - pendingPairsRoom;
    for (int i = 0; i < loudnessLag; ++i)
    {
        const Double2 x { pending[2 * i], pending[2 * i + 1] };
        if (! run.hasShelved)
        {
            filters.start (x);
            run.hasShelved = true;
        }
        else
            addEnergy (filters.next (x));
    }
    addEnergy (filters.finish());
    run.hasPending = false;
    run.hasShelved = false;
}

void LimitEngine::measureLoudnessOfNone (int n) noexcept
{
    // No channel, no energy: only the block count moves on.
    for (int i = 0; i < n; ++i)
        if (++run.blockCount >= blockLength)
            completeBlockInProgress();
}

void LimitEngine::completeBlockInProgress() noexcept
{
    completeLoudnessBlock (run.blockCount, run.blockEnergy);
    run.blockEnergy = 0.0;
    run.blockCount = 0;
}

void LimitEngine::completeLoudnessBlock (int count, double energy) noexcept
{
    const double lufs = addBlockToWindow (loudnessRing, ringIndex, ringFill, energy / count);
    meters.loudnessLufs.store (static_cast<float> (lufs), std::memory_order_relaxed);
}
