#pragma once

// What the gain computer, the output and the loudness meter carry from one chunk to the next, in
// the form the chunk kernel works on. The engine keeps it between calls, so a call only points
// it at its buffers instead of building it from scalars and taking it apart again.

#include "engine/dsp/GainComputer.h"
#include "engine/dsp/Loudness.h"
#include "engine/dsp/PeakDetector.h"

#include <cstdint>

namespace limitdsp
{
struct ChunkRun
{
    // The input side, fixed by prepare(): the chunk's targets lie in `window` from lookahead - 1
    // on, its window minima end up at its front (`lowest`); the per-call values and the
    // detector's taps belong to the engine.
    const CallValues* call = nullptr;
    const SpreadTaps* taps = nullptr;
    float* windowTail = nullptr;
    float* window = nullptr;
    int lookahead = 1;
    float inputPeak = 0.0f;   // raised by the chunk's input, cleared once published

    // Where the chunk lies: lowest, gains, ditherOffsets and averageSums are fixed by prepare(),
    // pairs moves on with the pending samples, the rest is set for every call. The chunk is
    // read from out[ch] and limited in place.
    const float* lowest = nullptr;
    float* gains = nullptr;
    float* ditherOffsets[2] = {};    // with dither: room for the offsets of the chunk per channel
    double* averageSums = nullptr;   // room for the moving average's sum at every sample of the chunk
    float* delayed[2] = {};
    // Where the driven chunk goes, the engine's latency samples after delayed[ch]; set by the
    // engine beside delayed, so that the kernel reads each pointer on its own. (Added up in the
    // kernel, both came from one 128-bit load of the two pointers the engine had just stored one
    // by one: a load the core cannot forward from those stores, which held up the whole input
    // side of every call, about 10 % of a 32-sample stereo call, measured.)
    float* driven[2] = {};
    float* out[2] = {};
    double* pairs = nullptr;   // per sample the output of both channels as doubles
    int n = 0;

    // Set when the settings change.
    float ceiling = 1.0f;

    // The state of the recursions, carried on from call to call (the envelopes' steps are set
    // when the settings change, the filters' channels when the channels change).
    EnvelopeLanes envelopes;
    MovingAverage average {};
    KWeightingPipe filters {};
    double blockEnergy = 0.0;
    int blockCount = 0;
    int blockLength = 1;                 // samples per loudness block, fixed by prepare()
    double* completedBlocks = nullptr;   // fixed by prepare(): the energies of the blocks the chunk completes, in order
    int completedCount = 0;              // cleared for every call
    float outputPeak = 0.0f;             // raised by the chunk, cleared once published
    float smallestGain = 1.0f;           // cleared for every call
    std::uint64_t ditherState = 0;
    bool hasPending = false;    // pairs[-loudnessLag .. -1] hold the last samples of the call before, not yet weighed
    bool hasShelved = false;    // the filters hold a shelved sample waiting for the high-pass
    bool isDeferred = false;    // out: the last group of this chunk is left for the next call
};
} // namespace limitdsp
