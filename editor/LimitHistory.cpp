#include "editor/LimitHistory.h"

#include "engine/Parameters.h"
#include "kit/Painters.h"
#include "kit/SharedGfx.h"
#include "kit/Theme.h"

#include <algorithm>
#include <cmath>

float LimitHistory::levelToHalfHeight (float levelDb, float height)
{
    if (levelDb <= -90.0f)
        return 0.0f;

    return std::min (1.0f, std::pow (10.0f, levelDb / 20.0f)) * 0.42f * height;
}

float LimitHistory::curveY (float gainReductionDb, float height)
{
    const float t = juce::jlimit (0.0f, 1.0f, gainReductionDb / 12.0f);
    return (height * 0.5f) * t + 6.0f;
}

LimitHistory::DrawnEntry LimitHistory::drawnEntry (int slot, float height) const
{
    return { levelToHalfHeight (inputDb[slot], height), levelToHalfHeight (outputDb[slot], height),
             curveY (gainReduction[slot], height) };
}

LimitHistory::LimitHistory()
{
    std::fill (std::begin (gainReduction), std::end (gainReduction), 0.0f);
    std::fill (std::begin (inputDb), std::end (inputDb), -90.0f);
    std::fill (std::begin (outputDb), std::end (outputDb), -90.0f);
}

LimitHistory::~LimitHistory() = default;

void LimitHistory::push (float gainReductionDb, float inputLevelDb, float outputLevelDb, float newCeilingDb)
{
    const int height = getHeight();
    const float h = (float) height;
    bool repaintAll = newCeilingDb != ceilingDb;

    if (height != drawnHeight)
    {
        for (int k = 0; k < size; ++k)
            drawn[k] = drawnEntry (k, h);

        drawnHeight = height;
        repaintAll = true;
    }

    gainReduction[writeIndex] = gainReductionDb;
    inputDb[writeIndex] = inputLevelDb;
    outputDb[writeIndex] = outputLevelDb;
    ceilingDb = newCeilingDb;
    const DrawnEntry entry = drawnEntry (writeIndex, h);

    // Column i shows slot (writeIndex + i) % size, the oldest first; after the push it shows what
    // column i + 1 showed, and the last column the new entry. So the graph looks the same only
    // when every column's key equals its right neighbour's and the last one the new entry's.
    bool changed = ! (drawn[(writeIndex + size - 1) % size] == entry);
    for (int i = 0; i < size - 1 && ! changed; ++i)
        changed = ! (drawn[(writeIndex + i) % size] == drawn[(writeIndex + i + 1) % size]);

    drawn[writeIndex] = entry;
    writeIndex = (writeIndex + 1) % size;

    // Any change scrolls every column from the first changed one on, and the dashed lines and
    // the curve cross every column boundary inside the graph. A clip edge there changes their
    // antialiased pixels along it, a level apart from a paint of the whole graph: the software
    // renderer blends the first pixel of a clipped span with another rounding than the pixels
    // inside a span, and pulls a shape that goes on past a clip's right edge into its last
    // column. So the graph is repainted whole or not at all.
    if (changed || repaintAll)
        repaint();
}

juce::RectangleList<int> LimitHistory::opaqueArea() const
{
    // The background is a rounded rectangle of radius 10 in opaque colours; every pixel that lies
    // wholly inside it is drawn with alpha 255.
    constexpr int cornerClearance = 11;
    juce::RectangleList<int> area;
    area.add (getLocalBounds().reduced (1, cornerClearance));
    area.add (getLocalBounds().reduced (cornerClearance, 1));
    return area;
}

void LimitHistory::paint (juce::Graphics& g)
{
    const auto& palette = zel::getPalette();
    const auto& accents = zel::getAccentColours();
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    // Background, vignette and outline depend only on theme and size: drawn from a cached layer.
    backdrop.draw (g, *this, [w, h] (juce::Graphics& layer)
    {
        const auto& p = zel::getPalette();
        const juce::Rectangle<float> area { 0.0f, 0.0f, w, h };
        layer.setColour (p.historyBackground);
        layer.fillRoundedRectangle (area, 10.0f);

        if (! zel::isLightTheme.load())
        {
            layer.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0), w / 2.0f, h / 2.0f,
                                                         juce::Colours::black.withAlpha ((juce::uint8) 140), 0.0f, 0.0f, true));
            layer.fillRoundedRectangle (area, 10.0f);
        }

        layer.setColour (p.outline);
        layer.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 10.0f, 1.0f);
    });

    const float cy = h * 0.5f;
    const float step = w / (float) size;
    const float barWidth = std::max (step - 0.6f, 1.0f);
    const auto inputColour = palette.textSecondary.withAlpha ((juce::uint8) 51);
    const auto outputColour = accents.accent2.withAlpha ((juce::uint8) 166);

    for (int i = 0; i < size; ++i)
    {
        const int k = (writeIndex + i) % size;
        const float x = (float) i * step;

        // The output bar lies over the input bar: where the limiter works, the input shows beyond it.
        const float a = levelToHalfHeight (inputDb[k], h);
        g.setColour (inputColour);
        g.fillRect (x, cy - a, barWidth, 2.0f * a);

        const float b = levelToHalfHeight (outputDb[k], h);
        g.setColour (outputColour);
        g.fillRect (x, cy - b, barWidth, 2.0f * b);
    }

    const float c = levelToHalfHeight (ceilingDb, h);

    if (dashedCeiling.isEmpty() || dashedSize != juce::Point<float> (w, h) || dashedCeilingDb != ceilingDb)
    {
        juce::Path ceilingLines;
        ceilingLines.startNewSubPath (0.0f, cy - c);
        ceilingLines.lineTo (w, cy - c);
        ceilingLines.startNewSubPath (0.0f, cy + c);
        ceilingLines.lineTo (w, cy + c);

        dashedCeiling.clear();
        const float dashes[] = { 6.0f, 5.0f };
        juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke (dashedCeiling, ceilingLines, dashes, 2, juce::AffineTransform(), 1.0f);
        dashedSize = { w, h };
        dashedCeilingDb = ceilingDb;
    }

    g.setColour (palette.textPrimary.withAlpha ((juce::uint8) 89));
    g.fillPath (dashedCeiling);

    g.setColour (palette.textPrimary.withAlpha ((juce::uint8) 178));
    zel::drawTrackedText (g, "CEILING " + formatDecibels (ceilingDb), { 10.0f, cy - c - 16.0f, 160.0f, 12.0f },
                          zel::getKitFont (8.5f, 2), 1.5f, juce::Justification::centredLeft);

    juce::Path curve;
    for (int j = 0; j < size; ++j)
    {
        const int k = (writeIndex + j) % size;
        const juce::Point<float> point { (float) j * step, curveY (gainReduction[k], h) };

        if (j == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }

    g.setColour (accents.accent1.withAlpha ((juce::uint8) 64));
    g.strokePath (curve, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (accents.accent1);
    g.strokePath (curve, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
