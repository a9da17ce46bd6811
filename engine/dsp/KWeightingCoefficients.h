#pragma once

// The coefficients of the two K-weighting sections as the loudness pipeline holds them: the
// shelf in lanes 0 and 1, the high-pass in lanes 2 and 3 (one lane per channel). Only the type:
// the header of the engine keeps a set, made once by prepare().

#include "engine/dsp/SimdLanes.h"

namespace limitdsp
{
struct KWeightingCoefficients
{
    Double4 b0, b1, b2, a1, a2;
};
} // namespace limitdsp
