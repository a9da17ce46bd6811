#pragma once

#include <array>
#include <atomic>
#include <cstdint>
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
    int mode = 0;               // 0 RECORD SAFE, 1 MIX, 2 LOUD; anything else behaves as MIX
};

/** One second-order section in transposed direct form II, a0 normalised to 1. */
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;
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
    int delaySize = 128;         // power of two, at least d + 11
    int delayWriteIndex = 0;
    int historyIndex = 0;        // 0..15

    std::array<std::vector<float>, 2> delayLines;
    std::array<std::vector<float>, 2> truePeakHistory;
    float interpolationTaps[3][16] = {};

    std::vector<float> minDequeValues;     // ring of 2d + 8 entries
    std::vector<float> movingAverageRing;  // d entries
    std::vector<std::int64_t> minDequeTimes;
    std::int64_t sampleCounter = 0;
    int minDequeHead = 0;
    int minDequeTail = 0;
    int movingAverageIndex = 0;
    double movingAverageSum = 72.0;
    float gainEnvelope = 1.0f;
    float slowEnvelope = 1.0f;

    std::array<Biquad, 2> shelfStage;
    std::array<Biquad, 2> highPassStage;
    std::vector<double> loudnessRing;
    double blockEnergy = 0.0;
    int blockCount = 0;
    int ringIndex = 0;
    int ringFill = 0;
    int blockLength = 4800;

    std::uint64_t ditherState = 1234;

    float chunkInputPeak = 0.0f;
    float chunkOutputPeak = 0.0f;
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
    /** For every sample of the chunk the smallest target gain of it and the d - 1 before it;
        advances the deque members and sampleCounter. targets[-(d - 1) .. -1] is working space. */
    void findLowestGains (float* targets, float* lowest, int n) noexcept;

    /** Slow and gain envelopes and the moving average for every sample of the chunk; writes the
        applied gains and returns the smallest. */
    float runGainComputer (const float* lowest, float* applied, int n, float slowFall, float slowRise,
                           float gainRelease, bool autoRelease) noexcept;

    /** K-weighting and the 100 ms blocks over the output of the chunk, for two, one or no
        processed channels. */
    void measureLoudnessOfTwo (const float* left, const float* right, int n) noexcept;
    void measureLoudnessOfOne (const float* samples, int n) noexcept;
    void measureLoudnessOfNone (int n) noexcept;

    /** Adds one sample's energy to the block counted in count and energy (locals of the caller's
        loop) and completes the block, resetting both, when it is full. */
    void addSampleEnergy (int& count, double& energy, double sampleEnergy) noexcept;

    /** Stores the energy of a completed 100 ms block (count samples summing to energy) and
        publishes the loudness of the window; the block starts again empty. */
    void completeLoudnessBlock (int count, double energy) noexcept;

    // Working space of process(), sized by prepare(): the driven signal behind its look-ahead
    // history, the gains, the window minima and the dither draws of one chunk. It carries
    // nothing from one call to the next; the members above do.
    std::vector<float> workspace;
};
