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
constexpr int delayLineExtra = 11;              // the delay ring holds at least d + 11 samples
constexpr float smallestMeteredGain = 0.000001f;   // the gain-reduction meter stops at 120 dB
constexpr float gainToDb = -20.0f;              // reduction in dB = -20 log10 (gain)

// The driven chunk is read back from 15 samples before it (detector history) and from the
// latency samples before it (the delayed output); the history must fit in that latency.
static_assert (shortestLookahead + detectorDelay >= historyLength - 1,
               "the detector's history must lie inside the delayed samples in front of the chunk");

/** One output sample: the delayed sample times the gain, held within the ceiling and, with u1
    and u2 given, dithered to the 16-bit grid. */
template <typename V>
RIR_LANES V outputSample (V delayed, V gain, V ceiling, const float* u1, const float* u2, int i) noexcept
{
    const V o = minOf (maxOf (delayed * gain, -ceiling), ceiling);
    return u1 != nullptr ? ditherTo16Bits (o, loadAs<V> (u1 + i), loadAs<V> (u2 + i)) : o;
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

    delaySize = 1;
    while (delaySize < d + delayLineExtra)
        delaySize *= 2;

    for (auto& line : delayLines)
        line.assign (static_cast<size_t> (delaySize), 0.0f);

    const auto dequeSize = static_cast<size_t> (dequeLength (d));
    minDequeTimes.assign (dequeSize, 0);
    minDequeValues.assign (dequeSize, 1.0f);
    movingAverageRing.assign (static_cast<size_t> (d), 1.0f);

    designInterpolator (interpolationTaps);
    for (auto& history : truePeakHistory)
        history.assign (historyLength, 0.0f);

    Biquad shelf, highPass;
    designKWeighting (sampleRate, shelf, highPass);
    shelfStage.fill (shelf);
    highPassStage.fill (highPass);

    blockLength = loudnessBlockLength (sampleRate);
    loudnessRing.assign (static_cast<size_t> (loudnessRingLength (sampleRate)), 0.0);

    const auto chunkRoom = static_cast<std::size_t> (maxBlockSize) + lanePadding;
    const auto latency = static_cast<std::size_t> (latencySamples);
    const auto before = static_cast<std::size_t> (d - 1);
    layout.signal[0] = 0;
    layout.signal[1] = latency + chunkRoom;
    layout.gains = layout.signal[1] + latency + chunkRoom + before;
    layout.lowest = layout.gains + chunkRoom;
    for (std::size_t k = 0; k < 4; ++k)
        layout.draws[k] = layout.lowest + before + chunkRoom + k * chunkRoom;
    layout.size = layout.draws[3] + chunkRoom;
    workspace.assign (layout.size, 0.0f);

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

    float* const base = workspace.data();
    float* const signal[2] = { base + layout.signal[0], base + layout.signal[1] };
    float* const gains = base + layout.gains;
    float* const lowest = base + layout.lowest;
    float* const draws[4] = { base + layout.draws[0], base + layout.draws[1], base + layout.draws[2], base + layout.draws[3] };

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

    findLowestGains (MinimumDeque { minDequeValues.data(), minDequeTimes.data(), minDequeHead, minDequeTail, sampleCounter },
                     lookahead, gains, lowest, n);

    EnvelopeState envelope { slowEnvelope, gainEnvelope, movingAverageSum, movingAverageIndex, movingAverageRing.data(), lookahead };
    const float smallestGain = followEnvelopes (envelope, lowest, gains, n, call.slowFall, call.slowRise, call.gainRelease, call.autoRelease);
    slowEnvelope = envelope.slow;
    gainEnvelope = envelope.gain;
    movingAverageSum = envelope.averageSum;
    movingAverageIndex = envelope.averageIndex;

    for (int ch = 0; ch < nCh; ++ch)
        chunkOutputPeak = writeOutput (signal[ch], gains, channels[ch], n, call.ceiling,
                                       call.dither ? draws[2 * ch] : nullptr, draws[2 * ch + 1], chunkOutputPeak);

    if (nCh == 2)
        measureLoudness<2> (channels[0], channels[1], n);
    else if (nCh == 1)
        measureLoudness<1> (channels[0], channels[0], n);
    else
        measureLoudnessOfNone (n);

    // -20 log10f is monotone in the gain, so the chunk's largest reduction is that of its
    // smallest gain.
    if (n > 0)
        chunkMaxGainReduction = std::max (chunkMaxGainReduction, gainToDb * log10f (std::max (smallestGain, smallestMeteredGain)));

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

template <int channels>
void LimitEngine::measureLoudness (const float* left, const float* right, int n) noexcept
{
    KWeightingLanes filters = KWeightingLanes::load (shelfStage, highPassStage, channels);

    // The block's count and sum stay in registers; the members are brought up to date only
    // where a block completes.
    int count = blockCount;
    double energy = blockEnergy;
    for (int i = 0; i < n; ++i)
    {
        const Double2 x { static_cast<double> (left[i]), channels == 2 ? static_cast<double> (right[i]) : 0.0 };
        energy += sampleEnergy<channels> (filters.step (x));
        if (++count >= blockLength)
        {
            completeLoudnessBlock (count, energy);
            count = 0;
            energy = 0.0;
        }
    }
    blockCount = count;
    blockEnergy = energy;
    filters.store (shelfStage, highPassStage, channels);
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
