// Throughput of LimitEngine::process: stereo at 48 kHz in 512-sample chunks, as a host calls it,
// on loud programme material with steady limiting. The counter x_real_time is seconds of audio
// processed per second of CPU time on one core.

#include <benchmark/benchmark.h>

#include "ProgrammeMaterial.h"
#include "engine/dsp/LimitEngine.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using namespace benchmaterial;

void engineThroughput (benchmark::State& state)
{
    static const auto material = makeMaterial();

    LimitEngine engine;
    engine.prepare (sampleRate, 2, chunkLength);
    engine.settings.thresholdDb = -9.0f;
    engine.settings.ceilingDb = -1.0f;
    engine.settings.releaseMs = 60.0f;
    engine.settings.autoRelease = true;
    engine.settings.truePeak = state.range (0) != 0;
    engine.settings.mode = static_cast<int> (state.range (1));
    engine.settings.dither = state.range (2) != 0;

    std::vector<float> left (chunkLength), right (chunkLength);
    float* channels[2] = { left.data(), right.data() };
    int chunk = 0;
    for (auto _ : state)
    {
        const size_t offset = static_cast<size_t> (chunk) * chunkLength;
        std::memcpy (left.data(), material[0].data() + offset, sizeof (float) * chunkLength);
        std::memcpy (right.data(), material[1].data() + offset, sizeof (float) * chunkLength);
        engine.process (channels, 2, chunkLength);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
        chunk = chunk + 1 == materialChunks ? 0 : chunk + 1;
    }
    state.counters["x_real_time"] = benchmark::Counter (static_cast<double> (state.iterations()) * chunkLength / sampleRate,
                                                        benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (engineThroughput)
    ->ArgNames ({ "truePeak", "mode", "dither" })
    ->ArgsProduct ({ { 1, 0 }, { 0, 1, 2 }, { 0, 1 } });

BENCHMARK_MAIN();
