/*
 * Runs the gain computer one sample at a time: each window minimum steps both envelopes, the
 * moving average of the resulting gain is written to `applied`, and the envelope and average
 * states go back into `state` for the next call.
 */
#include "engine/dsp/GainComputer.h"

namespace limitdsp
{
RIR_CHUNK_KERNEL
float followEnvelopes (EnvelopeState& state, const float* lowest, float* applied, int n, float slowFall,
                       float slowRise, float gainRelease, bool autoRelease) noexcept
{
    EnvelopeLanes envelopes (state.slow, state.gain, slowFall, slowRise, gainRelease, autoRelease);
    MovingAverage average { state.averageRing, state.averageSum, state.averageIndex, state.length };
    float smallestGain = 1.0f;
    for (int i = 0; i < n; ++i)
    {
        const float gain = average.push (envelopes.step (lowest[i]));
        applied[i] = gain;
        smallestGain = minOf (smallestGain, gain);
    }
    // Only lane 0 holds the value; the ring was updated in place through its pointer, so only the
    // sum and index need copying back.
    state.slow = envelopes.slow[0];
    state.gain = envelopes.gain[0];
    state.averageSum = average.sum;
    state.averageIndex = average.index;
    return smallestGain;
}
} // namespace limitdsp
