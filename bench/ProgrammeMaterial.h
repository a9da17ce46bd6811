#pragma once

// Programme material shared by the throughput benchmarks of the engine and the processor, so
// their figures compare like for like.

#include <cmath>
#include <random>
#include <vector>

namespace benchmaterial
{
constexpr double sampleRate = 48000.0;
constexpr int chunkLength = 512;
constexpr int materialChunks = 375;   // 4 s of material, looped

/** Music-like stereo material that keeps the limiter busy: a bass line, noise at a wandering
    level and frequent drum-like transients, peaking well above the ceiling once driven. */
inline std::vector<std::vector<float>> makeMaterial()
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
} // namespace benchmaterial
