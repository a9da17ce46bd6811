/*
 * Builds the factory preset table. Each row of plain values goes through a lambda that turns it
 * into a FactoryPreset whose pairs follow one fixed parameter order, with true peak set to 1 in
 * every row. The vector keeps the table order, so a row's position is its index.
 */
#include "engine/FactoryPresets.h"

#include "engine/ParameterIds.h"
#include "engine/dsp/LimitMode.h"

std::vector<FactoryPreset> createFactoryPresets()
{
    namespace ids = ParameterIds;

    // True peak is on in every factory preset.
    const auto makeFactoryPreset = [] (const char* name, LimitMode mode, float threshold, float ceiling,
                                       float release, float autoRelease, float dither)
    {
        // The mode enumerator cast to float becomes its plain value. The pairs keep this order
        // because a preset's values are set in the order they are listed.
        return FactoryPreset { name, { { ids::mode, (float) mode },
                                       { ids::threshold, threshold },
                                       { ids::ceiling, ceiling },
                                       { ids::release, release },
                                       { ids::autoRelease, autoRelease },
                                       { ids::truePeak, 1.0f },
                                       { ids::dither, dither } } };
    };

    constexpr auto safe = LimitMode::recordSafe;
    constexpr auto mix = LimitMode::mix;
    constexpr auto loud = LimitMode::loud;

    // Threshold and ceiling are in dB and release in ms; auto release and dither are 0 or 1
    // switches. For example, only "CD 16-bit" turns dither on, and only "Gentle Glue" turns auto
    // release off.
    return {
        //                 name                  mode  threshold ceiling release autorel dither
        makeFactoryPreset ("Default",            safe,    0.0f,   -1.0f,   60.0f,  1,      0),
        makeFactoryPreset ("Record Safe",        safe,   -2.0f,   -1.0f,   60.0f,  1,      0),
        makeFactoryPreset ("Vocal Catch",        mix,    -4.0f,   -1.5f,   50.0f,  1,      0),
        makeFactoryPreset ("Beat Master Clean",  mix,    -6.0f,   -1.0f,   80.0f,  1,      0),
        makeFactoryPreset ("Streaming Ready",    mix,    -5.0f,   -1.0f,  100.0f,  1,      0),
        makeFactoryPreset ("Trap Master Loud",   loud,   -8.0f,   -0.5f,   50.0f,  1,      0),
        makeFactoryPreset ("Loud Club",          loud,  -10.0f,   -0.3f,   40.0f,  1,      0),
        makeFactoryPreset ("Podcast Safe",       safe,   -3.0f,   -1.5f,   60.0f,  1,      0),
        makeFactoryPreset ("CD 16-bit",          mix,    -6.0f,   -0.3f,   80.0f,  1,      1),
        makeFactoryPreset ("Gentle Glue",        mix,    -2.0f,   -0.5f,  200.0f,  0,      0),
    };
}
