#include "editor/LimitFader.h"

#include "engine/Parameters.h"
#include "kit/Painters.h"
#include "kit/SharedGfx.h"
#include "kit/Theme.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float grabDistance = 16.0f;    // a press this close to the thumb centre grabs it
constexpr float fineDragFactor = 0.2f;   // Shift drags a fifth as far
constexpr float wheelStep = 0.05f;       // normalised change per unit of wheel deltaY
constexpr float deadBand = 0.004f;       // meter moves at or below this repaint nothing
constexpr float drawThreshold = 0.002f;  // levels at or below this draw no bar or mark
} // namespace

LimitFader::LimitFader (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                        juce::String caption)
    : parameter (state.getParameter (parameterId)),
      label (std::move (caption))
{
    jassert (parameter != nullptr);

    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float plainValue) { updateFromParameter (plainValue); }, nullptr);
        attachment->sendInitialUpdate();
    }

    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

// Reverse declaration order: the caption goes first, then the attachment stops listening.
LimitFader::~LimitFader() = default;

void LimitFader::updateFromParameter (float plainValue)
{
    const auto& range = parameter->getNormalisableRange();
    value = range.convertTo0to1 (range.snapToLegalValue (plainValue));
    repaint();
}

float LimitFader::plainValueOf (float normalised) const
{
    const auto& range = parameter->getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
}

juce::StringArray LimitFader::scaleNumbers (const juce::NormalisableRange<float>& range)
{
    juce::StringArray numbers;

    for (int i = 0; i <= 6; ++i)
    {
        const float db = range.end + (range.start - range.end) * ((float) i / 6.0f);
        numbers.add (std::abs (db) < 0.01f ? juce::String ("0") : minusSign() + juce::String (juce::roundToInt (-db)));
    }

    return numbers;
}

void LimitFader::setLevels (float newLevel, float newPeak)
{
    if (std::abs (newLevel - level) > deadBand || std::abs (newPeak - peak) > deadBand)
    {
        const auto area = meterChangeArea (level, peak, newLevel, newPeak);
        level = newLevel;
        peak = newPeak;

        if (! area.isEmpty())
            repaint (area);
    }
}

juce::Rectangle<int> LimitFader::meterChangeArea (float oldLevel, float oldPeak, float newLevel, float newPeak) const
{
    const float cx = (float) getWidth() / 2.0f;
    const float track = trackHeight();
    const float meter = track - 8.0f;
    const float m = juce::jmax (0.0f, meter);
    const float meterBottom = 44.0f + m;

    // Rows whose pixels may differ, as a span [top, bottom).
    float top = std::numeric_limits<float>::max();
    float bottom = std::numeric_limits<float>::lowest();
    const auto include = [&top, &bottom] (float from, float to)
    {
        top = juce::jmin (top, from);
        bottom = juce::jmax (bottom, to);
    };

    // Only the bar's top end moves, but a short bar also rounds its bottom corners differently
    // and the corner arcs are computed from top and height: the whole bar below the higher of
    // the two tops is redrawn, with the 3 px glow around it.
    if (newLevel != oldLevel && (oldLevel > drawThreshold || newLevel > drawThreshold))
    {
        const auto barTop = [m, meterBottom] (float lvl)
        {
            return lvl > drawThreshold ? 44.0f + (1.0f - lvl) * m : meterBottom;
        };
        include (juce::jmin (barTop (oldLevel), barTop (newLevel)) - 3.0f, meterBottom + 3.0f);
    }

    if (newPeak != oldPeak)
        for (const float p : { oldPeak, newPeak })
            if (p > drawThreshold)
                include (track + 36.0f - meter * p, track + 38.0f - meter * p);

    if (top >= bottom)
        return {};

    // A pixel of margin for antialiasing.
    top -= 1.0f;
    bottom += 1.0f;

    // The strip's edges must not cut shapes the software renderer would shade differently when
    // clipped than in a paint of the whole fader: a shape crossing the left edge of a clip gets
    // its antialiased pixels there blended by another formula, a path crossing the right edge
    // is rasterised against it, and a filled rectangle with a single whole row inside a clip
    // shades its side pixels differently. So horizontally the strip spans the whole track with
    // its outline, or, where it meets the thumb (with its shadow), the whole thumb; vertically
    // it takes in every peak mark, grip or scale tick it touches, and the whole thumb.
    const float thumbTop = thumbCentre() - 13.0f - 2.0f;
    const float thumbBottom = thumbCentre() + 13.0f + 4.0f + 2.0f;
    const auto overlaps = [&top, &bottom] (float from, float to) { return from < bottom && to > top; };
    bool meetsThumb = false;

    for (int pass = 0; pass < 3; ++pass)
    {
        meetsThumb = overlaps (thumbTop, thumbBottom);

        if (meetsThumb)
        {
            include (thumbTop, thumbBottom);

            for (int i = 0; i <= 6; ++i)
            {
                const float tickY = 40.0f + track * ((float) i / 6.0f);
                if (overlaps (tickY - 1.0f, tickY + 2.0f))
                    include (tickY - 1.0f, tickY + 2.0f);
            }
        }

        for (const float p : { oldPeak, newPeak })
        {
            const float markY = track + 36.0f - meter * p;
            if (p > drawThreshold && overlaps (markY - 1.0f, markY + 3.0f))
                include (markY - 1.0f, markY + 3.0f);
        }
    }

    const float halfWidth = meetsThumb ? 34.0f : 10.0f;
    const float left = cx - halfWidth;
    const float right = cx + halfWidth;

    return juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom).getSmallestIntegerContainer();
}

void LimitFader::mouseDown (const juce::MouseEvent& e)
{
    if (attachment == nullptr)
        return;

    attachment->beginGesture();
    dragStartValue = value;
    dragStartY = e.y;

    if (std::abs ((float) e.y - thumbCentre()) > grabDistance)
        attachment->setValueAsPartOfGesture (plainValueOf (1.0f - ((float) e.y - 40.0f) / trackHeight()));

    // After a jump the attachment has already updated value (it calls back synchronously on the
    // message thread), so the drag continues from the jumped-to position.
    dragStartValue = value;
}

void LimitFader::mouseDrag (const juce::MouseEvent& e)
{
    if (attachment == nullptr)
        return;

    // The factor scales the whole distance from the press, so toggling Shift mid-drag rescales it.
    const float factor = e.mods.isShiftDown() ? fineDragFactor : 1.0f;
    const float v = dragStartValue - (float) (e.y - dragStartY) / trackHeight() * factor;
    attachment->setValueAsPartOfGesture (plainValueOf (v));
}

void LimitFader::mouseUp (const juce::MouseEvent&)
{
    if (attachment != nullptr)
        attachment->endGesture();
}

void LimitFader::mouseDoubleClick (const juce::MouseEvent&)
{
    if (attachment != nullptr)
        attachment->setValueAsCompleteGesture (plainValueOf (parameter->getDefaultValue()));
}

void LimitFader::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (attachment != nullptr)
        attachment->setValueAsCompleteGesture (plainValueOf (value + wheel.deltaY * wheelStep));
}

void LimitFader::paint (juce::Graphics& g)
{
    const auto& palette = zel::getPalette();
    const auto& accents = zel::getAccentColours();
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float cx = w / 2.0f;
    const float track = trackHeight();
    const float meter = track - 8.0f;

    // The tick repaints only a strip of the meter: the parts of the fader that put no pixel in
    // the clip are not drawn at all. Each area below holds all of its part's ink, with margin.
    const auto clip = g.getClipBounds().toFloat();
    const auto touchesClip = [&clip] (float x, float y, float width, float height)
    {
        return clip.intersects (juce::Rectangle<float> { x, y, width, height });
    };

    if (touchesClip (0.0f, -2.0f, w, 30.0f))
    {
        g.setColour (palette.textSecondary);
        zel::drawTrackedText (g, label, { 0.0f, 6.0f, w, 14.0f }, zel::getKitFont (10.0f, 2), 3.0f,
                              juce::Justification::centred);
    }

    const juce::Rectangle<float> trackBox { cx - 8.0f, 40.0f, 16.0f, track };
    g.setColour (palette.controlBackground);
    g.fillRoundedRectangle (trackBox, 8.0f);
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    g.setColour (palette.outline);
    g.fillPath (trackOutline.of (trackBox, 8.0f, 1.0f, pixelScale));

    if (level > drawThreshold)
    {
        const float m = juce::jmax (0.0f, meter);
        const float top = 44.0f + (1.0f - level) * m;
        const float barHeight = juce::jmax (0.0f, m + 44.0f - top);

        g.setColour (accents.accent1.withAlpha ((juce::uint8) 46));
        g.fillRoundedRectangle (cx - 7.0f, top - 3.0f, 14.0f, juce::jmax (0.0f, barHeight + 6.0f), 6.0f);

        // The gradient spans the whole track, so a bar's colour depends on its height, not its length.
        g.setGradientFill (juce::ColourGradient (accents.accent1, cx - 4.0f, 40.0f,
                                                 accents.accent2, cx - 4.0f, track + 40.0f, false));
        g.fillRoundedRectangle (cx - 4.0f, top, 8.0f, barHeight, 4.0f);
    }

    if (peak > drawThreshold)
    {
        g.setColour (palette.textPrimary.withAlpha ((juce::uint8) 204));
        g.fillRect (cx - 4.0f, track + 36.0f - meter * peak, 8.0f, 2.0f);
    }

    if (parameter != nullptr && touchesClip (cx + 12.0f, 26.0f, w, track + 28.0f))
    {
        const auto numbers = scaleNumbers (parameter->getNormalisableRange());
        g.setFont (zel::getKitFont (9.0f, 0));

        // Ticks run from the track top (range end) to the track bottom (range start).
        for (int i = 0; i <= 6; ++i)
        {
            const float y = 40.0f + track * ((float) i / 6.0f);

            if (! touchesClip (cx + 12.0f, y - 12.0f, w, 24.0f))
                continue;

            g.setColour (palette.textSecondary.withAlpha ((juce::uint8) 153));
            g.fillRect (cx + 14.0f, y, 6.0f, 1.0f);

            g.setColour (palette.textSecondary);
            g.drawText (numbers[i], juce::Rectangle<float> (cx + 22.0f, y - 6.0f, 30.0f, 12.0f),
                        juce::Justification::centredLeft, true);
        }
    }

    const float y0 = thumbCentre() - 13.0f;
    const float x0 = cx - 32.0f;
    const juce::Rectangle<float> thumb { x0, y0, 64.0f, 26.0f };

    if (touchesClip (x0 - 2.0f, y0 - 2.0f, 68.0f, 34.0f))
        paintThumb (g, thumb);

    if (parameter != nullptr && touchesClip (0.0f, h - 66.0f, w, 46.0f))
    {
        g.setColour (palette.textPrimary);
        g.setFont (zel::getKitFont (21.0f, 2));
        g.drawText (formatDecibels (plainValueOf (value)), juce::Rectangle<float> (0.0f, h - 56.0f, w, 26.0f),
                    juce::Justification::centred, true);
    }
}

const juce::Path& LimitFader::CachedOutline::of (juce::Rectangle<float> newBox, float cornerSize, float thickness,
                                                float newScale)
{
    if (stroke.isEmpty() || newBox != box || newScale != scale)
    {
        juce::Path shape;
        shape.addRoundedRectangle (newBox, cornerSize);
        stroke.clear();
        juce::PathStrokeType (thickness).createStrokedPath (stroke, shape, {}, newScale);
        box = newBox;
        scale = newScale;
    }

    return stroke;
}

void LimitFader::paintThumb (juce::Graphics& g, juce::Rectangle<float> thumb)
{
    const auto& palette = zel::getPalette();
    const auto& accents = zel::getAccentColours();
    const float x0 = thumb.getX();
    const float y0 = thumb.getY();

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 115));
    g.fillRoundedRectangle (thumb.translated (0.0f, 4.0f), 7.0f);

    const bool light = zel::isLightTheme.load();
    g.setGradientFill (juce::ColourGradient (light ? juce::Colours::white : juce::Colour (0xFF2A3344), 0.0f, y0,
                                             light ? juce::Colour (0xFFDFE4ED) : juce::Colour (0xFF121821), 0.0f, y0 + 26.0f,
                                             false));
    g.fillRoundedRectangle (thumb, 7.0f);

    g.setColour (accents.accent1.withAlpha ((juce::uint8) 204));
    g.fillPath (thumbOutline.of (thumb, 7.0f, 1.2f, g.getInternalContext().getPhysicalPixelScaleFactor()));

    g.setColour (palette.textPrimary);
    g.fillRect (x0 + 12.0f, y0 + 12.0f, 40.0f, 2.0f);
}
