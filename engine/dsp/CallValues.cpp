#include "engine/dsp/CallValues.h"

#include "engine/dsp/LimitEngine.h"
#include "engine/dsp/LimitMode.h"

#include <algorithm>
#include <cmath>

namespace limitdsp
{
namespace
{
constexpr float minThresholdDb = -30.0f, maxThresholdDb = 0.0f;
constexpr float minCeilingDb = -12.0f, maxCeilingDb = 0.0f;
constexpr float dbToExponent = 0.05f;          // 10^(dB x 0.05) is the amplitude of dB
constexpr float ceilingMargin = 0.9995f;       // the ceiling sits this factor below the set level
constexpr float recordSafeReleaseMs = 40.0f;   // RECORD SAFE ignores the release setting
constexpr float loudReleaseFactor = 0.6f;      // LOUD releases faster than the set time
constexpr float shortestReleaseMs = 1.0f;      // floor of the release, after the LOUD factor
constexpr float secondsPerMs = 0.001f;
constexpr float slowRiseFactor = 8.0f;         // the slow envelope rises 8 x slower than the gain
constexpr float slowFallSeconds = 0.08f;       // and falls with this fixed time constant
constexpr float shortestTimeConstant = 0.00001f;   // s, keeps the exponent finite
constexpr float softClipKnee = 0.6f;           // LOUD soft clip starts at this fraction of c ...
constexpr float softClipRange = 1.2f;          // ... and its curve approaches knee + this x c
} // namespace

CallValues makeCallValues (const LimitSettings& settings, double sampleRate) noexcept
{
    CallValues v;
    const float fs = static_cast<float> (sampleRate);
    const float thresholdDb = std::clamp (settings.thresholdDb, minThresholdDb, maxThresholdDb);
    const float ceilingDb = std::clamp (settings.ceilingDb, minCeilingDb, maxCeilingDb);
    v.drive = powf (10.0f, -thresholdDb * dbToExponent);
    v.ceiling = powf (10.0f, ceilingDb * dbToExponent) * ceilingMargin;

    // An index outside the three (a host's stray value) is no mode of its own and runs as MIX.
    const auto mode = static_cast<LimitMode> (settings.mode);
    const bool isRecordSafe = mode == LimitMode::recordSafe;
    const bool isLoud = mode == LimitMode::loud;
    float releaseMs = isRecordSafe ? recordSafeReleaseMs : settings.releaseMs;
    if (isLoud)
        releaseMs = releaseMs * loudReleaseFactor;   // the floor below applies after the factor
    v.autoRelease = isRecordSafe || settings.autoRelease;
    v.softClip = isLoud;

    const float releaseSeconds = std::max (releaseMs, shortestReleaseMs) * secondsPerMs;
    const float w = expf (-1.0f / (fs * std::max (releaseSeconds, shortestTimeConstant)));
    const float x = expf (-1.0f / (fs * std::max (slowRiseFactor * releaseSeconds, shortestTimeConstant)));
    const float y = expf (-1.0f / (fs * slowFallSeconds));
    v.gainRelease = 1.0f - w;
    v.slowRise = 1.0f - x;
    v.slowFall = 1.0f - y;

    v.knee = softClipKnee * v.ceiling;
    v.range = softClipRange * v.ceiling;
    v.truePeak = settings.truePeak;
    v.dither = settings.dither;
    return v;
}
} // namespace limitdsp
