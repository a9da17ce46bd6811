#pragma once

// Signals and a chunked renderer shared by the LimitEngine tests.

#include "engine/dsp/LimitEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace limittest
{
using Signal = std::vector<float>;

/** The engine's linear ceiling for a ceiling setting: 10^(L/20) x 0.9995 in single precision. */
inline float ceilingGain (float ceilingDb)
{
    return powf (10.0f, ceilingDb * 0.05f) * 0.9995f;
}

/** The engine's drive for a threshold setting: 10^(-T/20) in single precision. */
inline float driveGain (float thresholdDb)
{
    return powf (10.0f, -thresholdDb * 0.05f);
}

inline Signal sine (int length, double frequencyHz, double sampleRate, double amplitude, double phase = 0.0)
{
    Signal s (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
        s[static_cast<size_t> (i)] = static_cast<float> (amplitude * std::sin (2.0 * M_PI * frequencyHz * i / sampleRate + phase));
    return s;
}

/** Loud programme-like material: noise whose level wanders, short bursts far above full scale,
    isolated clicks, a few quiet stretches and low-frequency swells. */
inline Signal loudTransients (int length, std::uint32_t seed, double sampleRate)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    std::uniform_real_distribution<float> level (0.05f, 1.0f);
    Signal s (static_cast<size_t> (length));
    float currentLevel = 0.5f;
    int burstLeft = 0;
    float burstGain = 1.0f;
    for (int i = 0; i < length; ++i)
    {
        if (i % 2048 == 0)
            currentLevel = level (random);
        if (burstLeft == 0 && random() % 3000 == 0)
        {
            burstLeft = 20 + static_cast<int> (random() % 2000);
            burstGain = 1.5f + 6.0f * (unit (random) + 1.0f);
        }
        float x = currentLevel * unit (random)
                + 0.4f * static_cast<float> (std::sin (2.0 * M_PI * 55.0 * i / sampleRate));
        if (burstLeft > 0)
        {
            x *= burstGain;
            --burstLeft;
        }
        if (random() % 5000 == 0)
            x = (unit (random) > 0.0f ? 1.0f : -1.0f) * (2.0f + 10.0f * level (random));
        if ((i / 40000) % 7 == 6)
            x *= 0.001f;
        s[static_cast<size_t> (i)] = x;
    }
    return s;
}

/** Runs channels through the engine in chunks of at most `chunk` samples, in place; calls
    `afterChunk` with the number of samples done after every call. */
inline void processInChunks (LimitEngine& engine, std::vector<Signal>& channels, int chunk,
                             const std::function<void (int)>& afterChunk = {})
{
    const int length = static_cast<int> (channels.front().size());
    for (int start = 0; start < length; start += chunk)
    {
        const int count = std::min (chunk, length - start);
        float* pointers[2] = { nullptr, nullptr };
        for (size_t ch = 0; ch < std::min<size_t> (channels.size(), 2); ++ch)
            pointers[ch] = channels[ch].data() + start;
        engine.process (pointers, static_cast<int> (channels.size()), count);
        if (afterChunk)
            afterChunk (start + count);
    }
}

/** A fresh engine prepared for a rate, a channel count and a chunk length, with settings. */
inline void prepareEngine (LimitEngine& engine, double sampleRate, int channels, int maxBlockSize, const LimitSettings& settings)
{
    engine.prepare (sampleRate, channels, maxBlockSize);
    engine.settings = settings;
}

/** Processes copies of the given channels in chunks and returns the output. */
inline std::vector<Signal> render (LimitEngine& engine, std::vector<Signal> channels, int chunk)
{
    processInChunks (engine, channels, chunk);
    return channels;
}

inline LimitSettings makeSettings (int mode, float ceilingDb = -1.0f, float thresholdDb = 0.0f, bool truePeak = true,
                                   bool dither = false, float releaseMs = 60.0f, bool autoRelease = true)
{
    LimitSettings s;
    s.mode = mode;
    s.ceilingDb = ceilingDb;
    s.thresholdDb = thresholdDb;
    s.truePeak = truePeak;
    s.dither = dither;
    s.releaseMs = releaseMs;
    s.autoRelease = autoRelease;
    return s;
}

/** The LOUD soft clip as a reference: above the knee t = 0.6 c, |x| + 0.35 (y - |x|) with
    y = t + u a / (a + 1), a = (|x| - t) / u, u = 1.2 c, in single precision. */
inline float softClipped (float x, float c)
{
    const float t = 0.6f * c, u = 1.2f * c;
    const float m = std::fabs (x);
    if (! (m > t))
        return x;
    const float a = (m - t) / u;
    const float y = t + u * a / (a + 1.0f);
    return std::copysign (m + 0.35f * (y - m), x);
}

inline std::uint32_t bitsOf (float x)
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

/** Exact equality including the sign of zero. */
inline bool sameBits (const Signal& a, const Signal& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

inline float peakOf (const Signal& s, size_t from = 0)
{
    float p = 0.0f;
    for (size_t i = from; i < s.size(); ++i)
        p = std::max (p, std::fabs (s[i]));
    return p;
}
} // namespace limittest
