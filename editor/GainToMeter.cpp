#include "editor/GainToMeter.h"

#include <algorithm>
#include <cmath>

float gainToMeter (float gain, float floorDb)
{
    // A zero gain never reaches the logarithm.
    const float db = gain > 0.0f ? std::max (20.0f * std::log10 (gain), floorDb) : floorDb;
    const float t = (db - floorDb) / -floorDb;
    return t < 0.0f ? 0.0f : std::min (1.0f, t);
}
