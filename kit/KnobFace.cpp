/*
 * Paints a complete knob face for a normalised position into a box, in numbered layers from back
 * to front: ticks, arcs, shadow, body, rim, cap, highlight, pointer and value dot. Every size
 * derives from s, the box's shorter side, or from the radius r, so the face scales with the box.
 * When disabled, fade multiplies most alphas by 0.45, but the shadow, cap edge and highlight keep
 * fixed alphas. Colours come from the shared palette, the accent colours and isLightTheme.
 */
#include "kit/KnobFace.h"

#include <cmath>

#include "kit/Theme.h"

namespace zel
{
namespace
{
// Angles are radians clockwise from 12 o'clock; the scale runs -135..+135 degrees.
constexpr float scaleStart = -2.3561945f;
// 270 degrees, so position 1 lands at +135 degrees.
constexpr float scaleSweep = 4.712389f;

// A fraction outside 0..1 is limited rather than asserted, so any opacity product is safe.
juce::Colour atAlpha (juce::Colour c, float alpha)
{
    return c.withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
}

juce::Path arc (float cx, float cy, float radius, float from, float to)
{
    juce::Path path;
    path.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    return path;
}

juce::Rectangle<float> disc (juce::Point<float> centre, float radius)
{
    return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
}
} // namespace

void drawKnobFace (juce::Graphics& g, const juce::Rectangle<float>& box, float position, bool hover, bool enabled)
{
    const auto s = juce::jmin (box.getWidth(), box.getHeight());
    // At s = 10 the radius r would already be only 2 px, so smaller faces draw nothing.
    if (s < 10.0f)
        return;

    const auto light = isLightTheme.load();
    const auto& p = getPalette();
    const auto& accents = getAccentColours();

    const auto cx = box.getCentreX(), cy = box.getCentreY();
    const auto r = s / 2.0f - 3.0f;
    // Position 0 gives -135 degrees, 0.5 gives straight up (0) and 1 gives +135 degrees.
    const auto a = position * scaleSweep + scaleStart;
    const auto fade = enabled ? 1.0f : 0.45f;

    const auto pointAt = [cx, cy] (float angle, float radius)
    {
        return juce::Point<float> (cx + radius * std::sin (angle), cy - radius * std::cos (angle));
    };

    // 1. Tick scale: lit up to the value in the accent gradient, every fifth tick longer.
    const auto isLarge = s > 150.0f;
    // With 26 steps there are 27 ticks, and the long ones are 0, 5, .. 25, so the last tick is
    // short. With 40 steps the last tick is long as well.
    const auto numSteps = isLarge ? 40 : 26;
    const auto tickThickness = isLarge ? 2.6f : 1.8f;

    for (int i = 0; i <= numSteps; ++i)
    {
        const auto t = (float) i / (float) numSteps;
        const auto angle = t * scaleSweep + scaleStart;
        const auto inner = (i % 5 == 0 ? 0.86f : 0.9f) * r;
        const juce::Line<float> tick (pointAt (angle, inner), pointAt (angle, r * 0.98f));

        // The small epsilon keeps the tick at the value lit despite rounding in t.
        if (t <= position + 0.0001f)
        {
            const auto c = accents.accent1.interpolatedWith (accents.accent2, juce::jlimit (0.0f, 1.0f, t));
            g.setColour (atAlpha (c, fade * 0.28f));
            g.drawLine (tick, 3.0f * tickThickness);
            g.setColour (atAlpha (c, fade));
            g.drawLine (tick, tickThickness);
        }
        else
        {
            g.setColour (atAlpha (p.tickMark, fade));
            g.drawLine (tick, tickThickness);
        }
    }

    // 2. Track arc over the whole scale.
    const auto arcRadius = r * 0.78f;
    const auto trackThickness = juce::jmax (s * 0.04f, 3.0f);
    const auto strokeOf = [] (float thickness)
    {
        return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    };

    g.setColour (atAlpha (p.knobTrack, fade));
    g.strokePath (arc (cx, cy, arcRadius, scaleStart, -scaleStart), strokeOf (trackThickness));

    // 3. Value arc: its gradient always spans the scale's horizontal extent, whatever the value.
    if (std::abs (a - scaleStart) > 0.005f)
    {
        // jmin and jmax keep the arc's start before its end if the angle falls below the scale
        // start.
        const auto valueArc = arc (cx, cy, arcRadius, juce::jmin (scaleStart, a), juce::jmax (scaleStart, a));
        // The gradient ends at x = cx -/+ 0.707 * arcRadius, the x of the scale's two ends. A
        // point's colour therefore depends only on its horizontal position.
        juce::ColourGradient gradient (accents.accent1, cx + arcRadius * std::sin (scaleStart), cy,
                                       accents.accent2, cx + arcRadius * std::sin (-scaleStart), cy, false);

        gradient.multiplyOpacity (fade * 0.3f);
        g.setGradientFill (gradient);
        g.strokePath (valueArc, strokeOf (trackThickness * 2.6f));

        // 3.333 undoes the 0.3 above, so the core stroke is drawn at the fade alpha, up to 8-bit
        // rounding.
        gradient.multiplyOpacity (3.3333333f);
        g.setGradientFill (gradient);
        g.strokePath (valueArc, strokeOf (trackThickness));
    }

    // 4. Body shadow, dropped and grown; it does not fade when disabled.
    const auto b = r * 0.64f;
    const auto bodyDiameter = 2.0f * b;
    const juce::Rectangle<float> body (cx - b, cy - b, bodyDiameter, bodyDiameter);
    const auto drop = s * 0.03f;
    {
        const auto shadowColour = juce::Colours::black.withAlpha (light ? 0.2f : 0.7f);
        // A radial gradient centred drop px below the centre turns clear at 1.25 b. It fills a
        // disc 2.5 b wide shifted down by the same drop.
        g.setGradientFill (juce::ColourGradient (shadowColour, cx, cy + drop,
                                                 juce::Colours::transparentBlack, cx, cy + drop + 1.25f * b, true));
        g.fillEllipse (cx - 1.25f * b, cy - 1.25f * b + drop, 2.5f * b, 2.5f * b);
    }

    // 5. Body, lit from above left.
    {
        // The radial highlight sits 38% across and 30% down the body's bounds, up and left of
        // centre. Its radius is about 2.55 b (1.8 b on each axis).
        const auto x1 = cx - b + 0.38f * bodyDiameter;
        const auto y1 = cy - b + 0.3f * bodyDiameter;
        juce::ColourGradient gradient (light ? juce::Colours::white : juce::Colour (0xFF3A4558u), x1, y1,
                                       light ? juce::Colour (0xFFCFD5E2u) : juce::Colour (0xFF05070Bu),
                                       x1 + 1.8f * b, y1 + 1.8f * b, true);
        gradient.addColour (0.5, light ? juce::Colour (0xFFF1F3F8u) : juce::Colour (0xFF1A2130u));
        gradient.multiplyOpacity (fade);
        g.setGradientFill (gradient);
        g.fillEllipse (body);
    }

    // 6. Accent rim; hover is the only thing that changes it.
    g.setColour (atAlpha (accents.accent1, (light ? 0.35f : 0.45f) * (hover ? 1.6f : 1.0f) * fade));
    // The rim alpha is 0.45 in the dark theme (0.72 when hovered) and 0.35 in the light theme
    // (0.56 when hovered), each times fade.
    g.drawEllipse (body, 1.5f);

    // 7. Raised cap.
    const auto q = r * 0.52f;
    // The cap's radius is 0.52 r and the body's is 0.64 r, which leaves a ring of body around the
    // cap.
    const juce::Rectangle<float> cap (cx - q, cy - q, 2.0f * q, 2.0f * q);
    {
        juce::ColourGradient gradient (light ? juce::Colours::white : juce::Colour (0xFF262F42u), cx, cy - q,
                                       light ? juce::Colour (0xFFE6EAF2u) : juce::Colour (0xFF090C13u), cx, cy + q,
                                       false);
        gradient.multiplyOpacity (fade);
        g.setGradientFill (gradient);
        g.fillEllipse (cap);
    }

    // 8.-9. Cap edge and highlight: fixed alphas, not faded.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (light ? 230 : 18)));
    // An 8-bit alpha: 230 of 255 in the light theme, barely visible in the dark one.
    g.drawEllipse (cap, 1.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (light ? 230 : 15)));
    // A flat oval 0.6 r wide across the cap's upper part, spanning 0.41 r to 0.25 r above the
    // centre.
    g.fillEllipse (cx - 0.3f * r, cy - 0.41f * r, 0.6f * r, 0.16f * r);

    // 10. Pointer along the value angle.
    g.setColour (atAlpha (light ? juce::Colour (0xFF1A2133u) : juce::Colours::white, fade));
    // The pointer runs from 0.2 r to 0.5 r, inside the cap's 0.52 r radius, and is at least 3 px
    // thick.
    g.drawLine (juce::Line<float> (pointAt (a, 0.2f * r), pointAt (a, 0.5f * r)), juce::jmax (s * 0.045f, 3.0f));

    // 11. Value dot at the arc's value end, drawn at every position.
    const auto dotCentre = pointAt (a, arcRadius);
    // The dot sits at the value end of the arc even at position 0, where no value arc is drawn.
    const auto d = juce::jmax (s * 0.026f, 2.5f);
    g.setColour (atAlpha (accents.accent2, fade * 0.45f));
    g.fillEllipse (disc (dotCentre, 2.1f * d));
    g.setColour (atAlpha (juce::Colours::white, fade));
    g.fillEllipse (disc (dotCentre, d));
    g.setColour (atAlpha (accents.accent2, fade));
    g.drawEllipse (disc (dotCentre, d), 1.5f);
}
} // namespace zel
