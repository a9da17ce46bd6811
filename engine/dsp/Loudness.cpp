#include "engine/dsp/Loudness.h"

#include <algorithm>
#include <cmath>

namespace limitdsp
{
namespace
{
// The K-weighting of ITU-R BS.1770: a high shelf of about +4 dB above 1.7 kHz, then a
// high-pass at 38 Hz, each given by its analogue corner (as pi f0, so that tan(corner / fs)
// prewarps it), its Q and for the shelf its gains.
constexpr double shelfCorner = 5284.078578647628;           // pi x 1681.97 Hz
constexpr double shelfGainExponent = 0.19999219269866736;   // high-frequency gain 10^(3.9998 / 20)
constexpr double shelfBandExponent = 0.4996667741545416;    // band gain: that gain to this power
constexpr double shelfQ = 0.7071752369554196;
constexpr double highPassCorner = 119.8061151453059;        // pi x 38.14 Hz
constexpr double highPassQ = 0.5003270373238773;
} // namespace

void designKWeighting (double sampleRate, Biquad& shelf, Biquad& highPass) noexcept
{
    shelf = Biquad {};
    {
        const double k = std::tan (shelfCorner / sampleRate);
        const double vh = std::pow (10.0, shelfGainExponent);
        const double vb = std::pow (vh, shelfBandExponent);
        const double q = shelfQ;
        const double a0 = 1.0 + k / q + k * k;
        shelf.b0 = (vh + vb * k / q + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / q + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / q + k * k) / a0;
    }
    highPass = Biquad {};
    {
        const double k = std::tan (highPassCorner / sampleRate);
        const double q = highPassQ;
        const double a0 = 1.0 + k / q + k * k;
        highPass.b0 = 1.0;
        highPass.b1 = -2.0;
        highPass.b2 = 1.0;
        highPass.a1 = 2.0 * (k * k - 1.0) / a0;
        highPass.a2 = (1.0 - k / q + k * k) / a0;
    }
}

int loudnessBlockLength (double sampleRate) noexcept
{
    return std::max (1, static_cast<int> (std::lround (loudnessBlockSeconds * sampleRate)));
}

int loudnessRingLength (double sampleRate) noexcept
{
    return std::max (1, static_cast<int> (std::trunc (loudnessWindowSeconds * sampleRate / loudnessRingRate))) + 1;
}

double addBlockToWindow (std::vector<double>& ring, int& ringIndex, int& ringFill, double blockMeanSquare) noexcept
{
    const int ringLength = static_cast<int> (ring.size());
    ring[static_cast<size_t> (ringIndex)] = blockMeanSquare;
    ringIndex = (ringIndex + 1) % ringLength;
    ringFill = std::min (ringFill + 1, ringLength);
    double total = 0.0;
    for (int r = 0; r < ringFill; ++r)
        total += ring[static_cast<size_t> (r)];
    const double mean = total / std::max (1, ringFill);
    return mean > silentMeanSquare ? 10.0 * std::log10 (mean) + lufsOffset : silenceLufs;
}
} // namespace limitdsp
