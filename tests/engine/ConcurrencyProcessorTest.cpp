/*
 * Stresses the processor with an audio thread running processBlock while the test thread keeps
 * changing parameters, applying presets and round-tripping saved state. The audio thread counts
 * non-finite samples and blocks whose peak exceeds the ceiling it reads back after each block.
 * Those counters are only read after join. An atomic flag ends the change loop when the audio
 * thread finishes.
 */
#include <gtest/gtest.h>

#include "dsp/LimitEngineTestSignals.h"
#include "engine/LimitProcessor.h"
#include "engine/ParameterIds.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using namespace limittest;

// processBlock runs on an audio thread while this (message) thread sets parameters, applies
// presets, saves and restores states, for a fixed number of blocks. Nothing may crash, and no
// output sample may exceed the ceiling that was in force for its block (read back from the
// block's own snapshot on the audio thread). Run under ThreadSanitizer for data races.
TEST (ConcurrencyProcessor, BlocksStayWithinTheCeilingWhileTheMessageThreadChangesEverything)
{
    // At 48 kHz, 20000 blocks of 256 samples is about 107 s of audio.
    constexpr int blockLength = 256;
    constexpr int blocks = 20000;

    LimitProcessor processor;
    processor.prepareToPlay (48000.0, blockLength);

    const auto left = loudTransients (48000, 21, 48000.0);
    const auto right = loudTransients (48000, 22, 48000.0);

    std::vector<juce::MemoryBlock> states;
    // States are captured before the audio thread starts, from four different presets, for the
    // restore case below.
    for (const int preset : { 2, 6, 8, 9 })
    {
        processor.setCurrentProgram (preset);
        states.emplace_back();
        processor.getStateInformation (states.back());
    }

    std::atomic<bool> audioDone { false };
    // Written only by the audio thread; join makes them visible to the checks below.
    int blocksOverCeiling = 0, nonFiniteSamples = 0;
    float worstExcess = 0.0f;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockLength);
        juce::MidiBuffer midi;

        for (int b = 0; b < blocks; ++b)
        {
            // Wrapping at size − blockLength keeps every window inside the signal. For example,
            // block 187 starts at 47872 mod 47744 = 128.
            const auto start = (size_t) (b * blockLength) % (left.size() - blockLength);
            buffer.copyFrom (0, 0, left.data() + start, blockLength);
            buffer.copyFrom (1, 0, right.data() + start, blockLength);

            processor.processBlock (buffer, midi);

            // Converts dB to linear gain; for example, −1 dB gives about 0.891.
            const auto ceiling = std::pow (10.0f, processor.engine.settings.ceilingDb / 20.0f);
            bool over = false;

            for (int c = 0; c < 2; ++c)
            {
                for (int i = 0; i < blockLength; ++i)
                {
                    const auto x = buffer.getSample (c, i);
                    // NaN is counted here because any comparison with NaN is false, so it would
                    // never count as over the ceiling.
                    if (! std::isfinite (x))
                        ++nonFiniteSamples;
                    else if (std::abs (x) > ceiling)
                    {
                        over = true;
                        worstExcess = std::max (worstExcess, std::abs (x) - ceiling);
                    }
                }
            }

            blocksOverCeiling += over ? 1 : 0;
        }

        // Atomic, so the change loop on the other thread sees it and stops.
        audioDone = true;
    });

    juce::Random random (99);
    int changes = 0;

    while (! audioDone)
    {
        // Cycles through the four kinds of change in turn.
        switch (changes++ % 4)
        {
            case 0:
                for (const auto* id : ParameterIds::all)
                {
                    auto* parameter = processor.apvts.getParameter (id);
                    // Each parameter gets a random plain value anywhere in its full range.
                    setParameterFromPlainValue (*parameter, parameter->convertFrom0to1 (random.nextFloat()));
                }
                break;
            case 1:
                // nextInt(10) yields program indices 0 to 9.
                processor.setCurrentProgram (random.nextInt (10));
                break;
            case 2:
                processor.setStateInformation (states[(size_t) random.nextInt ((int) states.size())].getData(),
                                               (int) states[0].getSize());
                break;
            default:
            {
                // Saves the current state and restores it at once.
                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
                processor.setStateInformation (saved.getData(), (int) saved.getSize());
                break;
            }
        }
    }

    audio.join();

    EXPECT_EQ (nonFiniteSamples, 0);
    EXPECT_EQ (blocksOverCeiling, 0) << "worst excess " << worstExcess;
    // More than four iterations means each of the four cases ran at least once while audio was
    // running.
    EXPECT_GT (changes, 4);
}
} // namespace
