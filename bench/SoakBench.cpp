// A soak run, not a speed benchmark: ten minutes of audio time at 48 kHz through
// LimitProcessor::processBlock in 512-sample blocks, with random parameter automation, random
// factory and user preset changes and random state restores between blocks. It reports the worst
// output sample relative to the ceiling in force, the number of non-finite output samples, and
// the processing time per block (median and worst), as counters of one benchmark iteration.
#include <benchmark/benchmark.h>

#include "engine/LimitProcessor.h"
#include "engine/ParameterIds.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <limits>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double soakSeconds = 600.0;

/** Test material that keeps the limiter busy: a sum of drifting sines, noise bursts, silences
    and isolated full-scale spikes, at peak levels from -40 up to +18 dBFS. */
class SignalSource
{
public:
    explicit SignalSource (std::uint32_t seed) : rng (seed) {}

    void fill (juce::AudioBuffer<float>& buffer)
    {
        if (--blocksLeft <= 0)
            newSection();

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            phase1 += step1;
            phase2 += step2;
            const float tone = 0.6f * std::sin (phase1) + 0.4f * std::sin (phase2);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            {
                float x = 0.0f;
                switch (kind)
                {
                    case 0: x = 0.0f; break;
                    case 1: x = tone; break;
                    case 2: x = noise (rng); break;
                    default: x = 0.5f * tone + 0.5f * noise (rng); break;
                }
                if (spikes (rng) < 0.0005f)
                    x = spikes (rng) < 0.5f ? 1.0f : -1.0f;
                buffer.setSample (ch, i, gain * x);
            }
        }
        phase1 = std::fmod (phase1, juce::MathConstants<float>::twoPi);
        phase2 = std::fmod (phase2, juce::MathConstants<float>::twoPi);
    }

private:
    void newSection()
    {
        blocksLeft = std::uniform_int_distribution<int> (5, 400) (rng);
        kind = std::uniform_int_distribution<int> (0, 3) (rng);
        gain = juce::Decibels::decibelsToGain (std::uniform_real_distribution<float> (-40.0f, 18.0f) (rng));
        step1 = juce::MathConstants<float>::twoPi * std::uniform_real_distribution<float> (20.0f, 16000.0f) (rng) / (float) sampleRate;
        step2 = juce::MathConstants<float>::twoPi * std::uniform_real_distribution<float> (20.0f, 20000.0f) (rng) / (float) sampleRate;
    }

    std::mt19937 rng;
    std::uniform_real_distribution<float> noise { -1.0f, 1.0f };
    std::uniform_real_distribution<float> spikes { 0.0f, 1.0f };
    int blocksLeft = 0, kind = 0;
    float gain = 1.0f, phase1 = 0.0f, phase2 = 0.0f, step1 = 0.01f, step2 = 0.02f;
};

/** One random change between blocks, as a host, the user or a preset would make it. */
class Automation
{
public:
    Automation (LimitProcessor& p, std::uint32_t seed, juce::Array<juce::File> userPresets)
        : processor (p), rng (seed), presetFiles (std::move (userPresets))
    {
        for (auto* param : processor.getParameters())
            parameters.push_back (dynamic_cast<juce::RangedAudioParameter*> (param));
        processor.getStateInformation (savedState);
    }

    void maybeChange()
    {
        const float r = uniform (rng);
        if (r < 0.10f)
        {
            // A parameter move: a single jump or one step of a drag.
            auto* p = parameters[(size_t) std::uniform_int_distribution<int> (0, (int) parameters.size() - 1) (rng)];
            p->beginChangeGesture();
            p->setValueNotifyingHost (uniform (rng));
            p->endChangeGesture();
        }
        else if (r < 0.102f)
        {
            processor.setCurrentProgram (std::uniform_int_distribution<int> (0, processor.getNumPrograms() - 1) (rng));
            ++presetChanges;
        }
        else if (r < 0.103f && ! presetFiles.isEmpty())
        {
            processor.presetBank.loadPresetFile (presetFiles[std::uniform_int_distribution<int> (0, presetFiles.size() - 1) (rng)]);
            ++presetChanges;
        }
        else if (r < 0.1035f)
        {
            processor.setStateInformation (savedState.getData(), (int) savedState.getSize());
            ++presetChanges;
        }
        else if (r < 0.104f)
        {
            processor.getStateInformation (savedState);
        }
    }

    int presetChanges = 0;

private:
    LimitProcessor& processor;
    std::mt19937 rng;
    std::uniform_real_distribution<float> uniform { 0.0f, 1.0f };
    std::vector<juce::RangedAudioParameter*> parameters;
    juce::Array<juce::File> presetFiles;
    juce::MemoryBlock savedState;
};

juce::Array<juce::File> writeUserPresets (const juce::File& folder)
{
    // Two preset files of the written format, one of them partial (it names two parameters).
    folder.createDirectory();
    const auto full = folder.getChildFile ("Soak Full.zelp");
    full.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<ZELPRESET product=\"RIR-EVARE\">\n"
                          "  <P id=\"threshold\" v=\"-18.0\"/>\n  <P id=\"ceiling\" v=\"-0.1\"/>\n"
                          "  <P id=\"release\" v=\"5.0\"/>\n  <P id=\"autorel\" v=\"0.0\"/>\n"
                          "  <P id=\"mode\" v=\"2.0\"/>\n  <P id=\"truepeak\" v=\"0.0\"/>\n"
                          "  <P id=\"dither\" v=\"1.0\"/>\n</ZELPRESET>\n");
    const auto partial = folder.getChildFile ("Soak Partial.zelp");
    partial.replaceWithText ("<ZELPRESET><P id=\"ceiling\" v=\"-6\"/><P id=\"mode\" v=\"1\"/></ZELPRESET>");
    return { full, partial };
}

void Soak (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto presetFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("rir-soak-presets", {});

    for (auto _ : state)
    {
        LimitProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);
        SignalSource source (20261212u);
        Automation automation (processor, 7u, writeUserPresets (presetFolder));
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        const int blocks = (int) std::ceil (soakSeconds * sampleRate / blockSize);
        std::vector<double> blockMicros;
        blockMicros.reserve ((size_t) blocks);
        double worstOverCeilingDb = -std::numeric_limits<double>::infinity();
        long long nonFinite = 0, overCeiling = 0;
        float previousCeilingDb = processor.apvts.getRawParameterValue (ParameterIds::ceiling)->load();

        for (int b = 0; b < blocks; ++b)
        {
            automation.maybeChange();
            source.fill (buffer);
            const float ceilingDb = processor.apvts.getRawParameterValue (ParameterIds::ceiling)->load();

            const auto start = std::chrono::steady_clock::now();
            processor.processBlock (buffer, midi);
            const auto stop = std::chrono::steady_clock::now();
            blockMicros.push_back (std::chrono::duration<double, std::micro> (stop - start).count());

            // The look-ahead delays the output by less than one block, so a sample leaving now
            // was limited against this block's ceiling or the previous one: judge it against the
            // higher of the two.
            const double allowedDb = std::max (ceilingDb, previousCeilingDb);
            previousCeilingDb = ceilingDb;
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    const float y = buffer.getSample (ch, i);
                    if (! std::isfinite (y))
                    {
                        ++nonFinite;
                        continue;
                    }
                    if (y == 0.0f)
                        continue;
                    const double relDb = 20.0 * std::log10 ((double) std::abs (y)) - allowedDb;
                    worstOverCeilingDb = std::max (worstOverCeilingDb, relDb);
                    if (relDb > 0.0)
                        ++overCeiling;
                }
            }
        }

        std::sort (blockMicros.begin(), blockMicros.end());
        state.counters["audio_seconds"] = blocks * (double) blockSize / sampleRate;
        state.counters["worst_rel_ceiling_dB"] = worstOverCeilingDb;
        state.counters["samples_over_ceiling"] = (double) overCeiling;
        state.counters["non_finite_samples"] = (double) nonFinite;
        state.counters["median_block_us"] = blockMicros[blockMicros.size() / 2];
        state.counters["worst_block_us"] = blockMicros.back();
        state.counters["preset_changes"] = automation.presetChanges;
    }

    presetFolder.deleteRecursively();
}
} // namespace

BENCHMARK (Soak)->Iterations (1)->Unit (benchmark::kSecond);
