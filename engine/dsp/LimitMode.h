#pragma once

/** The limiter's three characters. The value is the index of the choice in the "mode"
    parameter, which lists them in this order (see createParameterLayout). */
enum class LimitMode : int
{
    recordSafe = 0,  // 40 ms automatic release whatever the release settings say
    mix = 1,         // the release and auto release the user sets
    loud = 2         // the release times 0.6, and a soft clip on the driven input
};
