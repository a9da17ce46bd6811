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

    /** Writes one entry (dB values; gain reduction >= 0) and keeps the ceiling. Repaints the
        whole graph, unless it looks the same as before: a ring of entries that all draw alike
        taking one more of them, with the same ceiling. */
    void push (float gainReductionDb, float inputLevelDb, float outputLevelDb, float newCeilingDb);

    void paint (juce::Graphics& g) override;

    /** Bar half-height of a dB level in a graph of the given height: linear in amplitude, 0 dB
        (and anything louder) reaching 0.42 x height, -90 dB and below nothing. */
    static float levelToHalfHeight (float levelDb, float height);

    /** The gain-reduction curve's y for a reduction in dB, in a graph of the given height: 6 px
        below the top for none, height / 2 + 6 for 12 dB and more. */
    static float curveY (float gainReductionDb, float height);

    /** Where (in this graph's coordinates) paint puts opaque pixels whatever the graph shows:
        the two bands through the rounded background clear of its corners and of its
        antialiased edge, a pixel inside. A parent need not paint what lies under them. */
    juce::RectangleList<int> opaqueArea() const;

    /** Forgets the cached background; the next paint renders it again. */
    void releaseCachedLayers() { backdrop.clear(); }

    float gainReduction[size];
    float inputDb[size];
    float outputDb[size];
    int writeIndex = 0;
    float ceilingDb = -1.0f;

private:
    /** What paint draws for one entry at a given height: the two bar half-heights and the
        curve's y. Two entries with equal keys draw the same pixels in the same column. */
    struct DrawnEntry
    {
        float inputHalfHeight = 0.0f;
        float outputHalfHeight = 0.0f;
        float curveY = 0.0f;

        bool operator== (const DrawnEntry& other) const noexcept
        {
            return inputHalfHeight == other.inputHalfHeight && outputHalfHeight == other.outputHalfHeight
                && curveY == other.curveY;
        }
    };

    DrawnEntry drawnEntry (int slot, float height) const;

    LayerCache backdrop { false };   // transparent outside the rounded corners

    // The dashed ceiling lines, stroked again only when the size or the ceiling changes.
    juce::Path dashedCeiling;
    juce::Point<float> dashedSize;
    float dashedCeilingDb = 0.0f;

    // The keys of the ring's slots at drawnHeight; computed again when the height differs.
    DrawnEntry drawn[size];
    int drawnHeight = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimitHistory)
};
