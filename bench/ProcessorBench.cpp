// Throughput of LimitProcessor::processBlock: stereo at 48 kHz in 512-sample blocks on the same
// material and settings as the engine benchmark, so the two x_real_time figures show what the
// processor adds to the engine (the parameter snapshot, the channel clearing, the chunk loop).

#include <benchmark/benchmark.h>

#include "ProgrammeMaterial.h"
#include "engine/LimitProcessor.h"
#include "engine/ParameterIds.h"

#include <juce_events/juce_events.h>

namespace
{
using namespace benchmaterial;

void processorThroughput (benchmark::State& state)
{
    static const auto material = makeMaterial();
    juce::ScopedJuceInitialiser_GUI juce;

    LimitProcessor processor;
    processor.prepareToPlay (sampleRate, chunkLength);

    const auto set = [&processor] (const char* id, float plain) { setParameterFromPlainValue (*processor.apvts.getParameter (id), plain); };
    set (ParameterIds::threshold, -9.0f);
    set (ParameterIds::ceiling, -1.0f);
    set (ParameterIds::release, 60.0f);
    set (ParameterIds::autoRelease, 1.0f);
    set (ParameterIds::truePeak, (float) state.range (0));
    set (ParameterIds::mode, (float) state.range (1));
    set (ParameterIds::dither, (float) state.range (2));

    juce::AudioBuffer<float> buffer (2, chunkLength);
    juce::MidiBuffer midi;
    int chunk = 0;

    for (auto _ : state)
    {
        const size_t offset = static_cast<size_t> (chunk) * chunkLength;
        buffer.copyFrom (0, 0, material[0].data() + offset, chunkLength);
        buffer.copyFrom (1, 0, material[1].data() + offset, chunkLength);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::DoNotOptimize (buffer.getReadPointer (1));
        benchmark::ClobberMemory();
        chunk = chunk + 1 == materialChunks ? 0 : chunk + 1;
    }

    state.counters["x_real_time"] = benchmark::Counter (static_cast<double> (state.iterations()) * chunkLength / sampleRate,
                                                        benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (processorThroughput)
    ->ArgNames ({ "truePeak", "mode", "dither" })
    ->ArgsProduct ({ { 1, 0 }, { 0, 1, 2 }, { 0, 1 } });
