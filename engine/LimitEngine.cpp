#include "engine/LimitEngine.h"

void LimitEngine::prepare (double, int, int) {}
void LimitEngine::process (float* const*, int, int) noexcept {}
