// Throughput of LimitEngine::process on loud programme material with steady limiting, called as
// a host calls it: at 48 kHz, chunk after chunk. The counter x_real_time is seconds of audio
// processed per second of CPU time on one core.
//
//   engineThroughput         stereo in 512-sample chunks, per true-peak setting, mode and dither
//   engineThroughputByChunk  the same for 32-, 64- and 512-sample chunks, mono and stereo

#include <benchmark/benchmark.h>

#include "ProgrammeMaterial.h"
#include "engine/dsp/LimitEngine.h"

#include <cstring>
#include <vector>

namespace
{
using namespace benchmaterial;

void runEngine (benchmark::State& state, int chunk, int channelCount, bool truePeak, int mode, bool dither)
{
    static const auto material = makeMaterial();
    const auto materialLength = static_cast<int> (material[0].size());

    LimitEngine engine;
    engine.prepare (sampleRate, channelCount, chunk);
    engine.settings.thresholdDb = -9.0f;
    engine.settings.ceilingDb = -1.0f;
    engine.settings.releaseMs = 60.0f;
    engine.settings.autoRelease = true;
    engine.settings.truePeak = truePeak;
    engine.settings.mode = mode;
    engine.settings.dither = dither;

    std::vector<std::vector<float>> io (static_cast<size_t> (channelCount), std::vector<float> (static_cast<size_t> (chunk)));
    float* channels[2] = { io[0].data(), io[static_cast<size_t> (channelCount - 1)].data() };
    int offset = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < channelCount; ++ch)
            std::memcpy (io[static_cast<size_t> (ch)].data(), material[static_cast<size_t> (ch)].data() + offset,
                         sizeof (float) * static_cast<size_t> (chunk));
        engine.process (channels, channelCount, chunk);
        for (auto& channel : io)
            benchmark::DoNotOptimize (channel.data());
        benchmark::ClobberMemory();
        offset += chunk;
        if (offset + chunk > materialLength)
            offset = 0;
    }
    state.counters["x_real_time"] = benchmark::Counter (static_cast<double> (state.iterations()) * chunk / sampleRate,
                                                        benchmark::Counter::kIsRate);
}

void engineThroughput (benchmark::State& state)
{
    runEngine (state, chunkLength, 2, state.range (0) != 0, static_cast<int> (state.range (1)), state.range (2) != 0);
}

void engineThroughputByChunk (benchmark::State& state)
{
    runEngine (state, static_cast<int> (state.range (0)), static_cast<int> (state.range (1)), state.range (2) != 0,
               static_cast<int> (state.range (3)), state.range (4) != 0);
}
} // namespace

BENCHMARK (engineThroughput)
    ->ArgNames ({ "truePeak", "mode", "dither" })
    ->ArgsProduct ({ { 1, 0 }, { 0, 1, 2 }, { 0, 1 } });

BENCHMARK (engineThroughputByChunk)
    ->ArgNames ({ "chunk", "channels", "truePeak", "mode", "dither" })
    ->ArgsProduct ({ { 32, 64, 512 }, { 2, 1 }, { 1, 0 }, { 0, 1, 2 }, { 0, 1 } });

BENCHMARK_MAIN();
