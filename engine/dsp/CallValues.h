#pragma once

// The settings of one call turned into the values the kernels use, all single precision.

#include <cstdint>

struct LimitSettings;

namespace limitdsp
{
struct CallValues
{
    float drive = 1.0f;         // S, the input gain the threshold sets
    float ceiling = 1.0f;       // c, the linear output ceiling
    float knee = 0.6f;          // t, where the LOUD soft clip starts
    float range = 1.2f;         // u, how far above the knee its curve can reach
    float gainRelease = 0.0f;   // 1 - W, the gain envelope's release step per sample
    float slowRise = 0.0f;      // 1 - X, the slow envelope's rise step
    float slowFall = 0.0f;      // 1 - Y, the slow envelope's fall step
    bool autoRelease = true;
    bool softClip = false;
    bool truePeak = true;
    bool dither = false;
};

/** The values of `settings` at a rate (Hz). */
CallValues makeCallValues (const LimitSettings& settings, double sampleRate) noexcept;
} // namespace limitdsp
