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

// How many groups of lanes the K-weighting runs behind the gain computer, and as samples. Two:
// the output of a group is then read back long after it was stored, not straight from the
// store buffer.
constexpr int loudnessLagGroups = 2;
constexpr int loudnessLag = loudnessLagGroups * laneWidth;

// The doubles the pending samples take: both channels of loudnessLag samples.
constexpr std::size_t pendingPairsRoom = 2 * loudnessLag;

/** What the gain computer, the output and the loudness meter carry through a chunk. */
struct ChunkRun
{
    const float* lowest;
    float* gains;
    const float* delayed[2];
    float* out[2];
    double* pairs;           // per sample the output of both channels as doubles
    float* ditherOffsets[2]; // with dither: room for the offsets of the chunk per channel
    double* averageSums;     // room for the moving average's sum at every sample of the chunk
    int n;
    float ceiling;

    EnvelopeLanes envelopes;
    MovingAverage average;
    KWeightingPipe filters;
    double blockEnergy;
    int blockCount, blockLength;
    double* completedBlocks;   // the energies of the blocks the chunk completes, in order
    int completedCount;
    float outputPeak, smallestGain;
    std::uint64_t ditherState;
    bool hasPending;    // pairs[-loudnessLag .. -1] hold the last samples of the call before, not yet weighed
    bool hasShelved;    // the filters hold a shelved sample waiting for the high-pass
    bool isDeferred;    // out: the last group of this chunk is left for the next call
};

/** The whole chunk in one loop that carries both serial chains: the envelopes of a group of
    lanes interleaved sample by sample with the K-weighting of the group before it (both
    channels side by side), which lies finished in the output by then. Neither chain waits for
    the other, so the core runs them overlapped. The output of a group is computed in lanes during
    the steps of the next group. Per sample the arithmetic is that of the plain per-sample
    limiter; only the order in which independent samples are worked on changes. */
template <int channels, bool withDither, bool isAutoRelease>
RIR_LANES void limitChunk (ChunkRun& run) noexcept
{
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
    const int n = run.n;
    const int blockLength = run.blockLength;
    double* const completed = run.completedBlocks;
    int completedCount = run.completedCount;
    double energy = run.blockEnergy;
    int count = run.blockCount;
    float smallestGain = run.smallestGain, outputPeak = run.outputPeak;
    Lanes peaks = splat<Lanes> (0.0f), smallestGains = splat<Lanes> (smallestGain);
    const Lanes ceilings = splat<Lanes> (run.ceiling);
    const float ceiling = run.ceiling;

    // The dither offsets of the whole chunk first: drawn beside the envelopes, the generator's
    // streams would take the registers the serial chains need.
    const float* const dither0 = run.ditherOffsets[0];
    const float* const dither1 = run.ditherOffsets[1];
    if constexpr (withDither)
        if (n > 0)
            run.ditherState = drawDitherOffsets<channels> (run.ditherState, run.ditherOffsets[0], run.ditherOffsets[1], n);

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
    const auto outputGroup = [&] (int i) __attribute__ ((always_inline))
    {
        const Lanes gain = averagesOf (sums + i, average.length);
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
            outputGroup (group - laneWidth);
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
        outputGroup (whole - laneWidth);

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

    run.envelopes = envelopes;
    run.average = average;
    run.filters = filters;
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
    outputPairs.assign (pendingPairsRoom + 2 * (static_cast<size_t> (maxBlockSize) + lanePadding), 0.0);

    layout.gains = 0;
    layout.window = layout.gains + chunkRoom;
    layout.dither[0] = layout.window + static_cast<std::size_t> (windowRoom (d, maxBlockSize));
    layout.dither[1] = layout.dither[0] + chunkRoom;
    layout.size = layout.dither[1] + chunkRoom;
    workspace.assign (layout.size, 0.0f);
    averageSums.assign (chunkRoom, 0.0);

    // The reset: silence in the look-ahead, gain exactly 1, a fresh loudness window and dither
    // sequence (the vectors above were refilled whole).
    sampleCounter = 0;
    movingAverageIndex = 0;
    movingAverageSum = d;
    gainEnvelope = 1.0f;
    slowEnvelope = 1.0f;
    blockEnergy = 0.0;
    blockCount = 0;
    ringIndex = 0;
    ringFill = 0;
    ditherState = ditherSeed;
    callValuesAreCurrent = false;
    hasPendingLoudness = false;
    loudnessHasShelved = false;
    shownReductionDb = std::numeric_limits<float>::quiet_NaN();
}

const CallValues& LimitEngine::currentCallValues() noexcept
{
    const LimitSettings& s = settings;
    const LimitSettings& c = callSettings;
    if (! callValuesAreCurrent || s.thresholdDb != c.thresholdDb || s.ceilingDb != c.ceilingDb || s.releaseMs != c.releaseMs
        || s.autoRelease != c.autoRelease || s.truePeak != c.truePeak || s.dither != c.dither || s.mode != c.mode)
    {
        callValues = makeCallValues (s, sampleRate);
        callSettings = s;
        callValuesAreCurrent = true;
    }
    return callValues;
}

void LimitEngine::process (float* const* channels, int numChannelsOffered, int numSamples) noexcept
{
    const int nCh = std::clamp (std::min (numChannelsOffered, numChannels), 0, 2);
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    const CallValues& call = currentCallValues();
    const int latency = latencySamples;
    const int d = lookahead;

    float* const base = workspace.data();
    const auto second = static_cast<size_t> (numChannels - 1);
    float* const signal[2] = { delayLines[0].data() + delayStart[0], delayLines[second].data() + delayStart[second] };
    float* const gains = base + layout.gains;
    float* const window = base + layout.window;
    float* const targets = window + (d - 1);

    // The detector depends only on the input, so it runs over the whole chunk first, channel by
    // channel. signal[ch][latency + i] holds the driven sample i of the chunk and the latency
    // samples before it the previous ones, so the delayed read of sample i is signal[ch][i].
    for (int ch = 0; ch < nCh; ++ch)
    {
        float* const sig = signal[ch];
        float* const driven = sig + latency;
        chunkInputPeak = driveChannel (channels[ch], driven, n, call.drive, call.softClip, call.knee, call.range, chunkInputPeak);
        detectPeaks (driven, targets, n, call.truePeak, spreadInterpolationTaps, ch == 0);
    }

    if (nCh == 0)
        std::fill (targets, targets + n, 1.0f);
    else
        targetGains (targets, n, call.ceiling);


    slideWindowMinima (windowTail.data(), window, n, d);
    sampleCounter += n;
    const float* const lowest = window;

    // The group left pending by the last call is weighed with the channels it was made for.
    if (hasPendingLoudness && pendingLoudnessChannels != nCh)
        weighPendingLoudness();

    float smallestGain = 1.0f;
    if (nCh == 0)
    {
        EnvelopeState envelope { slowEnvelope, gainEnvelope, movingAverageSum, movingAverageIndex, movingAverageRing.data(), d };
        smallestGain = followEnvelopes (envelope, lowest, gains, n, call.slowFall, call.slowRise, call.gainRelease, call.autoRelease);
        slowEnvelope = envelope.slow;
        gainEnvelope = envelope.gain;
        movingAverageSum = envelope.averageSum;
        movingAverageIndex = envelope.averageIndex;
        measureLoudnessOfNone (n);
    }
    else
    {
        // The samples left pending by the last call lie in front of the chunk's pairs already.
        double* const pairs = outputPairs.data() + pendingPairsRoom;
        // Filled member by member: an initialiser list would clear the whole run first.
        ChunkRun run;
        run.lowest = lowest;
        run.gains = gains;
        run.delayed[0] = signal[0];
        run.delayed[1] = signal[nCh - 1];
        run.out[0] = channels[0];
        run.out[1] = channels[nCh - 1];
        run.pairs = pairs;
        run.ditherOffsets[0] = base + layout.dither[0];
        run.ditherOffsets[1] = base + layout.dither[1];
        run.averageSums = averageSums.data();
        run.n = n;
        run.ceiling = call.ceiling;
        run.envelopes = EnvelopeLanes (slowEnvelope, gainEnvelope, call.slowFall, call.slowRise, call.gainRelease, call.autoRelease);
        run.average = MovingAverage { movingAverageRing.data(), movingAverageSum, movingAverageIndex, d };
        run.filters = KWeightingPipe::load (kWeighting, shelfStage, highPassStage, nCh);
        run.filters.shelved = Double2 { shelvedSample[0], shelvedSample[1] };
        run.blockEnergy = blockEnergy;
        run.blockCount = blockCount;
        run.blockLength = blockLength;
        run.completedBlocks = completedBlocks.data();
        run.completedCount = 0;
        run.outputPeak = chunkOutputPeak;
        run.smallestGain = 1.0f;
        run.ditherState = ditherState;
        run.hasPending = hasPendingLoudness;
        run.hasShelved = loudnessHasShelved;
        run.isDeferred = false;
        chunkKernel (nCh, call.dither, call.autoRelease) (run);

        hasPendingLoudness = run.isDeferred;
        if (run.isDeferred)
        {
            std::memcpy (outputPairs.data(), pairs + 2 * (n - loudnessLag), pendingPairsRoom * sizeof (double));
            pendingLoudnessChannels = nCh;
        }
        loudnessHasShelved = run.hasShelved;
        shelvedSample[0] = run.filters.shelved[0];
        shelvedSample[1] = run.filters.shelved[1];

        slowEnvelope = run.envelopes.slow[0];
        gainEnvelope = run.envelopes.gain[0];
        movingAverageSum = run.average.sum;
        movingAverageIndex = run.average.index;
        run.filters.store (shelfStage, highPassStage, nCh);
        chunkOutputPeak = run.outputPeak;
        smallestGain = run.smallestGain;
        ditherState = run.ditherState;
        // The blocks the chunk completed, in order; the block in progress is carried on.
        for (int b = 0; b < run.completedCount; ++b)
            completeLoudnessBlock (blockLength, completedBlocks[static_cast<size_t> (b)]);
        blockEnergy = run.blockEnergy;
        blockCount = run.blockCount;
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

    meters.inputPeak.store (chunkInputPeak, std::memory_order_relaxed);
    meters.outputPeak.store (chunkOutputPeak, std::memory_order_relaxed);
    chunkInputPeak = 0.0f;
    chunkOutputPeak = 0.0f;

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
    const int channels = pendingLoudnessChannels;
    KWeightingPipe filters = KWeightingPipe::load (kWeighting, shelfStage, highPassStage, channels);
    filters.shelved = Double2 { shelvedSample[0], shelvedSample[1] };
    const auto addEnergy = [this, channels] (Double2 squares) noexcept
    {
        blockEnergy += channels == 2 ? squares[0] + squares[1] : squares[0];
        if (++blockCount >= blockLength)
            completeLoudnessBlock (blockCount, blockEnergy);
    };
    for (int i = 0; i < loudnessLag; ++i)
    {
        const Double2 x { outputPairs[2 * static_cast<size_t> (i)], outputPairs[2 * static_cast<size_t> (i) + 1] };
        if (! loudnessHasShelved)
        {
            filters.start (x);
            loudnessHasShelved = true;
        }
        else
            addEnergy (filters.next (x));
    }
    addEnergy (filters.finish());
    filters.store (shelfStage, highPassStage, channels);
    hasPendingLoudness = false;
    loudnessHasShelved = false;
}

void LimitEngine::measureLoudnessOfNone (int n) noexcept
{
    // No channel, no energy: only the block count moves on.
    for (int i = 0; i < n; ++i)
        if (++blockCount >= blockLength)
            completeLoudnessBlock (blockCount, blockEnergy);
}

void LimitEngine::completeLoudnessBlock (int count, double energy) noexcept
{
    const double lufs = addBlockToWindow (loudnessRing, ringIndex, ringFill, energy / count);
    meters.loudnessLufs.store (static_cast<float> (lufs), std::memory_order_relaxed);
    blockEnergy = 0.0;
    blockCount = 0;
}
