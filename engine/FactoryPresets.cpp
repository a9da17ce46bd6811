#include "engine/FactoryPresets.h"

std::vector<FactoryPreset> createFactoryPresets()
{
    // True peak is on in every factory preset.
    const auto makeFactoryPreset = [] (const char* name, float mode, float threshold, float ceiling,
                                       float release, float autoRelease, float dither)
    {
        return FactoryPreset { name, { { "mode", mode },
                                       { "threshold", threshold },
                                       { "ceiling", ceiling },
                                       { "release", release },
                                       { "autorel", autoRelease },
                                       { "truepeak", 1.0f },
                                       { "dither", dither } } };
    };

    return {
        //                 name                  mode threshold ceiling release autorel dither
        makeFactoryPreset ("Default",            0,    0.0f,   -1.0f,   60.0f,  1,      0),
        makeFactoryPreset ("Record Safe",        0,   -2.0f,   -1.0f,   60.0f,  1,      0),
        makeFactoryPreset ("Vocal Catch",        1,   -4.0f,   -1.5f,   50.0f,  1,      0),
        makeFactoryPreset ("Beat Master Clean",  1,   -6.0f,   -1.0f,   80.0f,  1,      0),
        makeFactoryPreset ("Streaming Ready",    1,   -5.0f,   -1.0f,  100.0f,  1,      0),
        makeFactoryPreset ("Trap Master Loud",   2,   -8.0f,   -0.5f,   50.0f,  1,      0),
        makeFactoryPreset ("Loud Club",          2,  -10.0f,   -0.3f,   40.0f,  1,      0),
        makeFactoryPreset ("Podcast Safe",       0,   -3.0f,   -1.5f,   60.0f,  1,      0),
        makeFactoryPreset ("CD 16-bit",          1,   -6.0f,   -0.3f,   80.0f,  1,      1),
        makeFactoryPreset ("Gentle Glue",        1,   -2.0f,   -0.5f,  200.0f,  0,      0),
    };
}
