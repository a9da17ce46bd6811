#include "engine/dsp/PeakDetector.h"

#include <cmath>

namespace limitdsp
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr double positionStep = 0.25;           // samples between interpolated positions
constexpr double interpolatorWindowSpan = 9.0;  // the raised cosine reaches 0 at |h| = 9 samples
constexpr double sincCentreTolerance = 1e-9;    // |h| below it takes sinc(0) = 1
} // namespace

void designInterpolator (InterpolationTaps& taps) noexcept
{
    // Each row is normalised by its unrounded sum so that it passes DC with gain 1.
    for (int k = 0; k < interpolatedPositions; ++k)
    {
        const double fraction = (k + 1) * positionStep;
        double rowSum = 0.0;
        for (int j = 0; j < historyLength; ++j)
        {
            const double h = (j - truePeakCentre) + fraction;
            const double sinc = std::fabs (h) < sincCentreTolerance ? 1.0 : std::sin (pi * h) / (pi * h);
            const double window = 0.5 + 0.5 * std::cos (pi * h / interpolatorWindowSpan);
            const double value = sinc * window;
            taps[k][j] = static_cast<float> (value);
            rowSum += value;
        }
        for (int j = 0; j < historyLength; ++j)
            taps[k][j] = static_cast<float> (static_cast<double> (taps[k][j]) / rowSum);
    }
}

void spreadTaps (const InterpolationTaps& taps, SpreadTaps& spread) noexcept
{
    for (int k = 0; k < interpolatedPositions; ++k)
        for (int j = 0; j < historyLength; ++j)
            for (auto& copy : spread[k][j])
                copy = taps[k][j];
}

} // namespace limitdsp
