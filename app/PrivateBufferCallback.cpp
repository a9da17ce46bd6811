/*
 * Runs an inner device callback on buffers sized when the device starts, then copies only its
 * finished output into the device's buffers. audioDeviceAboutToStart sizes the private outputs, a
 * silent channel and the input pointer list from the device's active channels and buffer size,
 * then starts the inner callback. The audio callback splits each device block into pieces of at
 * most that size and copies back the first min(device, private) output channels. Stop and error
 * notices pass straight through.
 */
#include "app/PrivateBufferCallback.h"

#include <algorithm>

PrivateBufferCallback::PrivateBufferCallback (juce::AudioIODeviceCallback& innerCallback) noexcept
    : inner (innerCallback)
{
}

void PrivateBufferCallback::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                              int numInputChannels,
                                                              float* const* outputChannelData,
                                                              int numOutputChannels,
                                                              int numSamples,
                                                              const juce::AudioIODeviceCallbackContext& context)
{
    const int numPrivate = privateOutputs.getNumChannels();
    // Example: 4 device outputs and 2 private channels give numCopied 2; channels 2 and 3 are
    // cleared.
    const int numCopied = std::min (numOutputChannels, numPrivate);

    // Device outputs the inner callback does not know of carry silence.
    for (int channel = numCopied; channel < numOutputChannels; ++channel)
        if (outputChannelData[channel] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[channel], std::max (0, numSamples));

    // Before any start, blockCapacity is 0 and the inner callback is skipped, so the device plays
    // silence instead of whatever its buffers held.
    if (blockCapacity < 1)
    {
        for (int channel = 0; channel < numCopied; ++channel)
            if (outputChannelData[channel] != nullptr)
                juce::FloatVectorOperations::clear (outputChannelData[channel], std::max (0, numSamples));
        return;
    }

    for (int start = 0; start < numSamples; start += blockCapacity)
    {
        // Example: 1000 samples with capacity 512 give pieces of 512 and 488.
        const int length = std::min (blockCapacity, numSamples - start);

        for (size_t channel = 0; channel < blockInputs.size(); ++channel)
        {
            const bool present = (int) channel < numInputChannels && inputChannelData[channel] != nullptr;
            // Offsetting by start hands each piece its own samples; the silent channel holds
            // blockCapacity zeros, enough for any piece.
            blockInputs[channel] = present ? inputChannelData[channel] + start : silence.getReadPointer (0);
        }

        inner.audioDeviceIOCallbackWithContext (blockInputs.data(), (int) blockInputs.size(),
                                                privateOutputs.getArrayOfWritePointers(), numPrivate,
                                                length, context);

        // Each piece is copied right after it is processed, since the next piece reuses
        // privateOutputs.
        for (int channel = 0; channel < numCopied; ++channel)
            if (outputChannelData[channel] != nullptr)
                juce::FloatVectorOperations::copy (outputChannelData[channel] + start,
                                                   privateOutputs.getReadPointer (channel), length);
    }
}

void PrivateBufferCallback::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // The floor of 1 keeps the piece loop advancing if the device reports no buffer size.
    blockCapacity = std::max (1, device->getCurrentBufferSizeSamples());

    const int numInputs = device->getActiveInputChannels().countNumberOfSetBits();
    const int numOutputs = device->getActiveOutputChannels().countNumberOfSetBits();

    privateOutputs.setSize (numOutputs, blockCapacity);
    privateOutputs.clear();
    silence.setSize (1, blockCapacity);
    silence.clear();
    blockInputs.assign ((size_t) numInputs, silence.getReadPointer (0));

    inner.audioDeviceAboutToStart (device);
}

void PrivateBufferCallback::audioDeviceStopped()
{
    inner.audioDeviceStopped();
}

void PrivateBufferCallback::audioDeviceError (const juce::String& errorMessage)
{
    inner.audioDeviceError (errorMessage);
}
