// Throughput of LimitEngine::process: stereo at 48 kHz in 512-sample chunks, as a host calls it,
// on loud programme material with steady limiting. The counter x_real_time is seconds of audio
// processed per second of CPU time on one core.

#include <benchmark/benchmark.h>

#include "engine/LimitEngine.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int chunkLength = 512;
constexpr int materialChunks = 375;   // 4 s of material, looped

/** Music-like stereo material that keeps the limiter busy: a bass line, noise at a wandering
    level and frequent drum-like transients, peaking well above the ceiling once driven. */
std::vector<std::vector<float>> makeMaterial()
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    const int length = materialChunks * chunkLength;
    std::vector<std::vector<float>> material (2, std::vector<float> (static_cast<size_t> (length)));
    float level = 0.3f;
    for (int i = 0; i < length; ++i)
    {
        if (i % 4096 == 0)
            level = 0.1f + 0.4f * (unit (random) + 1.0f) * 0.5f;
        const double t = i / sampleRate;
        const double beat = std::fmod (t, 0.25);
        const float kick = static_cast<float> (0.9 * std::exp (-beat * 30.0) * std::sin (2.0 * M_PI * 60.0 * beat));
        const float bass = static_cast<float> (0.3 * std::sin (2.0 * M_PI * 55.0 * t));
        for (int ch = 0; ch < 2; ++ch)
            material[static_cast<size_t> (ch)][static_cast<size_t> (i)] = kick + bass + level * unit (random);
    }
    return material;
}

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
