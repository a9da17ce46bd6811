#pragma once

#include "editor/LayerCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The scrolling gain-reduction graph: the last 240 meter ticks, oldest at the left. Shows the
    driven input and the output as bars mirrored about the centre, the ceiling as two dashed
    lines with a label, and the gain reduction as a curve hanging from the top.

    The three arrays form one ring sharing writeIndex, which is both the next slot to write and
    the oldest entry; every slot counts as filled from the start (-90 dB draws nothing).
    Message thread only; push neither allocates nor shifts. */
class LimitHistory : public juce::Component
{
public:
    static constexpr int size = 240;

    LimitHistory();
    ~LimitHistory() override;

    /** Writes one entry (dB values; gain reduction >= 0), keeps the ceiling and repaints. */
    void push (float gainReductionDb, float inputLevelDb, float outputLevelDb, float newCeilingDb);

    void paint (juce::Graphics& g) override;

    /** Bar half-height of a dB level in a graph of the given height: linear in amplitude, 0 dB
        (and anything louder) reaching 0.42 x height, -90 dB and below nothing. */
    static float levelToHalfHeight (float levelDb, float height);

    float gainReduction[size];
    float inputDb[size];
    float outputDb[size];
    int writeIndex = 0;
    float ceilingDb = -1.0f;

private:
    LayerCache backdrop { false };   // transparent outside the rounded corners

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimitHistory)
};
