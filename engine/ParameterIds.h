#pragma once

/** The ids of the seven parameters, as they appear in the plug-in state, in preset files and to
    the host. Changing one breaks every saved session and preset, so these are the only place
    they are spelt. Layout order: threshold, ceiling, release, autoRelease, mode, truePeak, dither. */
namespace ParameterIds
{
inline constexpr const char* threshold = "threshold";     // dB, -30 .. 0
inline constexpr const char* ceiling = "ceiling";         // dBFS, -12 .. 0
inline constexpr const char* release = "release";         // ms, 1 .. 1000
inline constexpr const char* autoRelease = "autorel";     // switch
inline constexpr const char* mode = "mode";               // choice index, see LimitMode
inline constexpr const char* truePeak = "truepeak";       // switch
inline constexpr const char* dither = "dither";           // switch

/** The version every parameter id was introduced with. */
inline constexpr int version = 1;

/** All seven, in layout order. */
inline constexpr const char* all[] = { threshold, ceiling, release, autoRelease, mode, truePeak, dither };
} // namespace ParameterIds
