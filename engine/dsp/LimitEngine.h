#pragma once

#include "engine/dsp/Biquad.h"
#include "engine/dsp/CallValues.h"
#include "engine/dsp/ChunkRun.h"
#include "engine/dsp/KWeightingCoefficients.h"

#include <array>
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

/** Meter values the engine publishes for the editor. The audio thread is the only writer of
    inputPeak, outputPeak and loudnessLufs; maxGainReductionDb is only raised by the engine (by
    compare-and-swap) and taken by the editor with an exchange against 0. */
struct LimitMeters
{
    std::atomic<float> inputPeak { 0.0f };           // linear, largest |input| of the last chunk, before the drive
    std::atomic<float> outputPeak { 0.0f };          // linear, largest |output| of the last chunk
    std::atomic<float> maxGainReductionDb { 0.0f };  // dB >= 0, largest since the reader last took it
    std::atomic<float> loudnessLufs { -70.0f };      // sliding K-weighted loudness of the output

    static_assert (std::atomic<float>::is_always_lock_free, "meters must be lock-free");
};

/** The per-block parameter snapshot, in plain parameter units. Written whole by the processor
    before the chunks of a block; read by process(). */
struct LimitSettings
{
    float thresholdDb = 0.0f;   // works as input drive: -10 dB multiplies the input by 10^0.5
    float ceilingDb = -1.0f;    // output ceiling, dBFS
    float releaseMs = 60.0f;
    bool autoRelease = true;
    bool truePeak = true;
    bool dither = false;
    int mode = 0;               // a LimitMode index: 0 RECORD SAFE, 1 MIX, 2 LOUD; anything else behaves as MIX
};

/** The look-ahead true-peak limiter with its loudness meter: plain state, public members.

    prepare() sizes and resets everything on the message thread; process() runs on the audio
    thread, never concurrently with prepare(), and never allocates, locks or throws.
    process() must not run before the first prepare(). */
struct LimitEngine
{
    LimitMeters meters;
    LimitSettings settings;

    double sampleRate = 48000.0;
    int numChannels = 2;
    int maxBlockSize = 512;
    int lookahead = 72;          // d, samples
    int truePeakCentre = 8;
    int latencySamples = 80;     // d + 7 once prepared

    // Per channel the look-ahead: from delayStart the last latencySamples driven samples, oldest
    // first, then room for the driven chunk, which process() writes behind them; at the end of a
    // call delayStart moves on by the chunk, and once it passes delaySlack the newest
    // latencySamples move to the front. The detector's history is the end of the look-ahead.
    std::array<std::vector<float>, 2> delayLines;
    std::array<int, 2> delayStart {};
    int delaySlack = 0;
    float interpolationTaps[3][16] = {};

    std::vector<float> windowTail;         // d - 1 entries: per sample before the next chunk, the
                                           // smallest target from it to the end of the last chunk
    std::vector<double> movingAverageRing; // d entries: the gains (floats) the average holds
    std::int64_t sampleCounter = 0;        // samples processed since prepare()

    // The K-weighting sections per channel. The run holds the filter states of the channels of
    // the last call with any; a channel outside it keeps its states here.
    std::array<Biquad, 2> shelfStage;
    std::array<Biquad, 2> highPassStage;
    std::vector<double> loudnessRing;
    int ringIndex = 0;
    int ringFill = 0;
    int blockLength = 4800;

    // The envelopes, the moving average, the loudness filters and block, the dither sequence and
    // the output peak of the chunk, carried from call to call as the chunk kernel works on them.
    limitdsp::ChunkRun run;

    float chunkMaxGainReduction = 0.0f;

    /** Sizes and fully resets the signal history for a rate (Hz; a rate that is not a positive
        finite number means 48000), a channel count (limited to 1..2) and a largest chunk length
        (at least 16). Leaves meters and settings alone. Message thread. */
    void prepare (double newSampleRate, int newNumChannels, int newMaxBlockSize);

    /** Limits min(numChannels, prepared channels) channels of min(numSamples, maxBlockSize)
        samples in place, then publishes the meters. channels[1] is read only for two channels.
        Audio thread; no allocation, no lock. */
    void process (float* const* channels, int numChannelsOffered, int numSamples) noexcept;

private:
    /** Works out the per-call values of `settings` and hands those the run keeps to it; called
        only when a setting changed. */
    void useSettings() noexcept;

    /** Weighs the group of output samples the last call left pending and ends the run of the
        filters, for a call with other channels. */
    void weighPendingLoudness() noexcept;

    /** The 100 ms blocks move on over a chunk with no processed channel. */
    void measureLoudnessOfNone (int n) noexcept;

    /** Stores the energy of a completed 100 ms block (count samples summing to energy) and
        publishes the loudness of the window. */
    void completeLoudnessBlock (int count, double energy) noexcept;

    /** Completes the block the run holds and starts it again empty. */
    void completeBlockInProgress() noexcept;

    /** Where the parts of the chunk workspace start, in floats from its beginning; fixed by
        prepare(). Every part has lanePadding floats of room past the longest chunk. */
    struct WorkspaceLayout
    {
        std::size_t gains = 0;        // the applied gains of the samples after the last whole group
        std::size_t window = 0;       // the window tail, the chunk's targets, then their minima (windowRoom)
        std::size_t dither[2] = {};   // the dither offsets of the chunk, per channel
        std::size_t size = 0;
    };
    WorkspaceLayout layout;

    alignas (32) float spreadInterpolationTaps[3][16][8] = {};   // interpolationTaps, each repeated per lane
    limitdsp::KWeightingCoefficients kWeighting {};        // the K-weighting sections side by side, set by prepare()

    limitdsp::CallValues callValues;
    LimitSettings callSettings;        // the settings callValues was made from
    bool callValuesAreCurrent = false; // false until the first call after prepare()

    // The gain-reduction value this engine last published and the gain it belongs to (NaN: none).
    float shownReductionDb = std::numeric_limits<float>::quiet_NaN();
    float shownReductionGain = 1.0f;

    // Working space of process(), sized by prepare(): the gains and the window minima of one
    // chunk, the energies of the loudness blocks it completes and its output as doubles (both
    // channels of a sample side by side) for the loudness meter. The gains and minima carry
    // nothing from one call to the next; the pairs of a call (run.pairs) follow the samples the
    // call before left pending for the loudness meter, and move on through some slack like the
    // look-ahead.
    std::vector<float> workspace;
    std::vector<double> completedBlocks;
    std::vector<double> outputPairs;
    std::vector<double> averageSums;   // the moving average's sum at every sample of a chunk

    // The channels whose filter states the run holds (0: none yet), and the chunk kernel for
    // them and the current settings.
    int runChannels = 0;
    void (*runKernel) (limitdsp::ChunkRun&) = nullptr;

    /** Puts the filter states of `channels` channels into the run, those of the channels it
        held before back into the stages, and picks the kernel. */
    void moveRunTo (int channels) noexcept;
};
