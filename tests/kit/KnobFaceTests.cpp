#include <gtest/gtest.h>

#include <cmath>

#include "kit/KnobFace.h"
#include "kit/Theme.h"
#include "support/ImageProbe.h"
#include "support/ThemeRestore.h"

namespace
{
constexpr float startAngle = -2.3561945f;
constexpr float sweep = 4.712389f;

// Leaves the theme flag and the accent pair as it found them.
class KnobFaceTest : public ::testing::Test
{
protected:
    static juce::Image face (float size, float position, bool hover = false, bool enabled = true,
                             juce::Colour background = juce::Colours::transparentBlack)
    {
        const auto side = (int) std::ceil (size);
        return probe::render (side, side, [&] (juce::Graphics& g)
        {
            g.fillAll (background);
            zel::drawKnobFace (g, { 0.0f, 0.0f, size, size }, position, hover, enabled);
        });
    }

    // The pixel that holds the point at angle (clockwise from 12 o'clock) and radius from the centre.
    static juce::Point<int> pixelAt (float size, float angle, float radius)
    {
        const auto c = size / 2.0f;
        return { (int) std::floor (c + radius * std::sin (angle)), (int) std::floor (c - radius * std::cos (angle)) };
    }

    // The most opaque of the 3 x 3 pixels around pt whose centres lie at least minRadius from the
    // face's centre (to stay clear of what is drawn further in).
    static juce::Colour strongestAround (const juce::Image& image, juce::Point<int> pt, float size, float minRadius)
    {
        const juce::Point<float> centre (size / 2.0f, size / 2.0f);
        juce::Colour best;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const juce::Point<float> pixelCentre ((float) (pt.x + dx) + 0.5f, (float) (pt.y + dy) + 0.5f);
                if (pixelCentre.getDistanceFrom (centre) < minRadius)
                    continue;
                if (const auto c = image.getPixelAt (pt.x + dx, pt.y + dy); c.getAlpha() > best.getAlpha())
                    best = c;
            }
        return best;
    }

    // Walks out along angle from 0.84 r (outside the track) and returns the first radius whose pixel
    // is over half covered.
    static float innermostInk (const juce::Image& image, float size, float angle)
    {
        const auto r = size / 2.0f - 3.0f;
        for (auto radius = 0.84f * r; radius < r; radius += 0.05f)
        {
            const auto pt = pixelAt (size, angle, radius);
            if (image.getPixelAt (pt.x, pt.y).getAlpha() > 128)
                return radius;
        }
        return r;
    }

    static bool sameRgb (juce::Colour a, juce::Colour b, int tolerance)
    {
        return probe::near (a.withAlpha ((juce::uint8) 255), b.withAlpha ((juce::uint8) 255), tolerance);
    }

    ScopedThemeRestore theme;
};

TEST_F (KnobFaceTest, NothingIsDrawnBelowTenPixels)
{
    for (const auto& box : { juce::Rectangle<float> (0, 0, 9, 200), juce::Rectangle<float> (0, 0, 200, 9.9f) })
        EXPECT_EQ (probe::inkCount (probe::render (210, 210, [&] (juce::Graphics& g)
        {
            zel::drawKnobFace (g, box, 0.5f, true, true);
        })), 0) << box.toString();

    EXPECT_GT (probe::inkCount (face (10.0f, 0.5f)), 0);
}

struct TickCountCase
{
    const char* name;
    float size;
    int ticks;
};
void PrintTo (const TickCountCase& row, std::ostream* os) { *os << row.name; }

class TickScale : public KnobFaceTest, public ::testing::WithParamInterface<TickCountCase> {};

// Walk the circle at 0.95 r, where only ticks are drawn, and count the separate ticks met.
TEST_P (TickScale, HasTwentySevenTicksUpToSize150AndFortyOneAbove)
{
    const auto& c = GetParam();
    zel::isLightTheme = false;
    const auto image = face (c.size, 0.0f);
    const auto r = c.size / 2.0f - 3.0f;

    int ticks = 0;
    bool inTick = false;
    for (float angle = -3.0f; angle <= 3.0f; angle += 0.001f)
    {
        const auto pt = pixelAt (c.size, angle, 0.95f * r);
        const auto inked = image.getPixelAt (pt.x, pt.y).getAlpha() > 60;
        ticks += inked && ! inTick ? 1 : 0;
        inTick = inked;
    }
    EXPECT_EQ (ticks, c.ticks);
}

INSTANTIATE_TEST_SUITE_P (Table, TickScale, ::testing::Values (
    TickCountCase { "knob82", 82.0f, 27 },
    TickCountCase { "size150", 150.0f, 27 },
    TickCountCase { "size151", 151.0f, 41 }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST_F (KnobFaceTest, EveryFifthTickReachesFurtherIn)
{
    // 151 x 151: r = 72.5, 41 ticks; majors start at 0.86 r (62.35), the others at 0.9 r (65.25).
    // Tick 0 lies under the value dot's glow at position 0 and is left out.
    zel::isLightTheme = false;
    const auto image = face (151.0f, 0.0f);
    const auto r = 151.0f / 2.0f - 3.0f;

    for (int i = 1; i <= 40; ++i)
    {
        const auto angle = (float) i / 40.0f * sweep + startAngle;
        EXPECT_NEAR (innermostInk (image, 151.0f, angle), (i % 5 == 0 ? 0.86f : 0.9f) * r, 1.0f) << "tick " << i;
    }
}

// The 82 x 82 face of the kit knob: r = 38, R = 29.64, T = 3.28, body radius 24.32,
// pointer 3.69 thick from 7.6 to 19 px out, dot radius 2.5; centre (41, 41).
TEST_F (KnobFaceTest, TrackArcHasRadius29Point64AndThickness3Point28)
{
    zel::isLightTheme = false;
    const auto track = zel::getPalette().knobTrack;
    const auto image = face (82.0f, 0.0f);

    // At 12 o'clock the track covers y = 9.72 ... 13.0.
    EXPECT_NEAR (image.getPixelAt (41, 9).getAlpha(), 72, 6);
    for (const int y : { 10, 11, 12 })
        EXPECT_EQ (image.getPixelAt (41, y), track) << y;
    EXPECT_LT (image.getPixelAt (41, 13).getAlpha(), 10);

    // At 3 o'clock it ends 31.28 px out.
    EXPECT_TRUE (probe::near (image.getPixelAt (71, 41), track, 2));
    EXPECT_EQ (image.getPixelAt (73, 41).getAlpha(), 0);
}

TEST_F (KnobFaceTest, PointerAndDotAtPositionHalfPointStraightUp)
{
    zel::isLightTheme = true;
    const auto pointer = juce::Colour (0xFF1A2133u);
    const auto accent2 = zel::getAccentColours().accent2;
    const auto image = face (82.0f, 0.5f);

    for (const int y : { 22, 28, 32 })
    {
        EXPECT_EQ (image.getPixelAt (40, y), pointer) << y;
        EXPECT_EQ (image.getPixelAt (41, y), pointer) << y;
    }
    EXPECT_FALSE (probe::near (image.getPixelAt (38, 28), pointer, 40));
    EXPECT_FALSE (probe::near (image.getPixelAt (43, 28), pointer, 40));
    EXPECT_FALSE (probe::near (image.getPixelAt (40, 20), pointer, 40));
    EXPECT_FALSE (probe::near (image.getPixelAt (40, 35), pointer, 40));

    // Dot centred at (41, 11.36): white inside, accent2 ring 1.5 px thick on radius 2.5.
    EXPECT_EQ (image.getPixelAt (40, 11), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (41, 11), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (43, 11), accent2);
    EXPECT_EQ (image.getPixelAt (38, 11), accent2);
}

struct DirectionCase
{
    const char* name;
    float position;
};
void PrintTo (const DirectionCase& row, std::ostream* os) { *os << row.name; }

class PointerDirection : public KnobFaceTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P (PointerDirection, FollowsTheValueAngleAndTheDotSitsOnTheArc)
{
    zel::isLightTheme = false;
    const auto angle = GetParam().position * sweep + startAngle;
    const auto image = face (82.0f, GetParam().position);

    const auto along = pixelAt (82.0f, angle, 0.35f * 38.0f);
    const auto opposite = pixelAt (82.0f, angle + juce::MathConstants<float>::pi, 0.35f * 38.0f);
    EXPECT_EQ (image.getPixelAt (along.x, along.y), juce::Colours::white);
    EXPECT_FALSE (probe::near (image.getPixelAt (opposite.x, opposite.y), juce::Colours::white, 60));

    const auto dot = pixelAt (82.0f, angle, 29.64f);
    EXPECT_EQ (image.getPixelAt (dot.x, dot.y), juce::Colours::white);
}

INSTANTIATE_TEST_SUITE_P (Table, PointerDirection, ::testing::Values (
    DirectionCase { "zeroLowerLeft", 0.0f },
    DirectionCase { "quarter", 0.25f },
    DirectionCase { "halfUp", 0.5f },
    DirectionCase { "threeQuarters", 0.75f },
    DirectionCase { "oneLowerRight", 1.0f }),
    [] (const auto& row) { return std::string (row.param.name); });

struct LitCase
{
    const char* name;
    float position;
    int lastLit;
};
void PrintTo (const LitCase& row, std::ostream* os) { *os << row.name; }

class LitTicks : public KnobFaceTest, public ::testing::WithParamInterface<LitCase> {};

// Lit ticks take the accent gradient by their own place on the scale; the others are tickMark.
TEST_P (LitTicks, AreTheTicksUpToTheValue)
{
    const auto& c = GetParam();
    zel::isLightTheme = false;
    const auto& accents = zel::getAccentColours();
    const auto image = face (82.0f, c.position);

    for (int i = 0; i <= 26; ++i)
    {
        const auto t = (float) i / 26.0f;
        // Outside 35.8 px: clear of the value dot's glow, which reaches 34.9 px out.
        const auto pixel = strongestAround (image, pixelAt (82.0f, t * sweep + startAngle, 0.96f * 38.0f), 82.0f, 35.8f);
        ASSERT_GT (pixel.getAlpha(), 150) << "tick " << i;
        const auto expected = i <= c.lastLit ? accents.accent1.interpolatedWith (accents.accent2, t)
                                             : zel::getPalette().tickMark;
        EXPECT_TRUE (sameRgb (pixel, expected, 4)) << "tick " << i << ": " << pixel.toDisplayString (true);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, LitTicks, ::testing::Values (
    LitCase { "zero", 0.0f, 0 },
    LitCase { "fifth", 0.2f, 5 },
    LitCase { "half", 0.5f, 13 },
    LitCase { "justUnderHalf", 0.4999f, 13 },
    LitCase { "underHalfByMoreThanTheMargin", 0.4998f, 12 },
    LitCase { "one", 1.0f, 26 }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST_F (KnobFaceTest, ValueArcRunsTheHorizontalAccentGradientUpToTheValue)
{
    zel::isLightTheme = false;
    const auto& accents = zel::getAccentColours();
    const auto track = zel::getPalette().knobTrack;

    // The gradient runs from x = 41 - 20.96 (accent1) to x = 41 + 20.96 (accent2); the probes at
    // 9 and 3 o'clock lie in the arc's outer part, clear of the body shadow.
    const auto full = face (82.0f, 1.0f);
    EXPECT_TRUE (sameRgb (full.getPixelAt (10, 41), accents.accent1, 3));
    EXPECT_TRUE (sameRgb (full.getPixelAt (71, 41), accents.accent2, 3));
    EXPECT_TRUE (sameRgb (full.getPixelAt (41, 11), accents.accent1.interpolatedWith (accents.accent2, 21.46f / 41.92f), 4));
    EXPECT_GT (full.getPixelAt (71, 41).getAlpha(), 250);

    const auto half = face (82.0f, 0.5f);
    EXPECT_TRUE (sameRgb (half.getPixelAt (10, 41), accents.accent1, 3));
    EXPECT_TRUE (sameRgb (half.getPixelAt (71, 41), track, 2));

    const auto none = face (82.0f, 0.0f);
    EXPECT_TRUE (sameRgb (none.getPixelAt (10, 41), track, 2));
}

struct FadeCase
{
    const char* name;
    bool enabled;
    int unlitTick, litTickLine, litTickGlow, track;
};
void PrintTo (const FadeCase& row, std::ostream* os) { *os << row.name; }

class FadedFace : public KnobFaceTest, public ::testing::WithParamInterface<FadeCase> {};

// The 81 x 81 face puts the 12 o'clock tick (x 39.6 ... 41.4, y 3.75 ... 6.75) and the track
// (y 9.63 ... 12.87) over whole pixels, so their alpha bytes can be read directly.
TEST_P (FadedFace, DrawsTicksAndTrackAtTheOpacityFactor)
{
    const auto& c = GetParam();
    zel::isLightTheme = true;
    const auto& p = zel::getPalette();

    const auto low = face (81.0f, 0.0f, false, c.enabled);
    // Unpremultiplying a translucent pixel may move its colour channels by a few steps; the alpha is exact.
    EXPECT_EQ (low.getPixelAt (40, 5).getAlpha(), c.unlitTick);
    EXPECT_TRUE (probe::near (low.getPixelAt (40, 5), p.tickMark.withAlpha ((juce::uint8) c.unlitTick), 3));
    EXPECT_EQ (low.getPixelAt (40, 11).getAlpha(), c.track);
    EXPECT_TRUE (probe::near (low.getPixelAt (40, 11), p.knobTrack.withAlpha ((juce::uint8) c.track), 3));

    const auto high = face (81.0f, 1.0f, false, c.enabled);
    EXPECT_EQ (high.getPixelAt (38, 5).getAlpha(), c.litTickGlow);
    const auto line = (float) c.litTickLine + (float) c.litTickGlow * (255.0f - (float) c.litTickLine) / 255.0f;
    EXPECT_NEAR (high.getPixelAt (40, 5).getAlpha(), line, 2.0f);
}

INSTANTIATE_TEST_SUITE_P (Table, FadedFace, ::testing::Values (
    FadeCase { "enabled", true, 255, 255, 71, 255 },
    FadeCase { "disabled", false, 115, 115, 32, 115 }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST_F (KnobFaceTest, DisabledFaceKeepsItsShadow)
{
    for (const bool light : { true, false })
    {
        zel::isLightTheme = light;
        const auto on = face (81.0f, 0.3f, false, true);
        const auto off = face (81.0f, 0.3f, false, false);
        // Between the rim (24.75 px out) and the track (27.6 px out), below the centre: only shadow.
        EXPECT_GT (on.getPixelAt (40, 66).getAlpha(), 5);
        EXPECT_EQ (on.getPixelAt (40, 66), off.getPixelAt (40, 66));
        EXPECT_NE (on.getPixelAt (40, 30), off.getPixelAt (40, 30));
    }
}

struct RimCase
{
    const char* name;
    bool light, hover, enabled;
    int alpha;
};
void PrintTo (const RimCase& row, std::ostream* os) { *os << row.name; }

class Rim : public KnobFaceTest, public ::testing::WithParamInterface<RimCase> {};

// The rim is the only thing at (40, 16) of the 81 x 81 face at position 0 that uses accent1; drawn
// once with a white and once with a black accent1 over an opaque background, the difference of
// the two pixels is the rim's alpha byte.
TEST_P (Rim, HasTheThemeAlphaRaisedByHover)
{
    const auto& c = GetParam();
    zel::isLightTheme = c.light;
    const auto background = juce::Colour (0xFF808080u);

    zel::getAccentColours().accent1 = juce::Colours::white;
    const auto withWhite = face (81.0f, 0.0f, c.hover, c.enabled, background).getPixelAt (40, 16);
    zel::getAccentColours().accent1 = juce::Colours::black;
    const auto withBlack = face (81.0f, 0.0f, c.hover, c.enabled, background).getPixelAt (40, 16);

    EXPECT_NEAR ((int) withWhite.getGreen() - (int) withBlack.getGreen(), c.alpha, 2);
    EXPECT_NEAR ((int) withWhite.getRed() - (int) withBlack.getRed(), c.alpha, 2);
}

INSTANTIATE_TEST_SUITE_P (Table, Rim, ::testing::Values (
    RimCase { "light",              true,  false, true,  89 },
    RimCase { "lightHover",         true,  true,  true,  143 },
    RimCase { "dark",               false, false, true,  115 },
    RimCase { "darkHover",          false, true,  true,  184 },
    RimCase { "darkHoverDisabled",  false, true,  false, 83 }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST_F (KnobFaceTest, HoverChangesOnlyTheRim)
{
    zel::isLightTheme = false;
    const auto plain = face (82.0f, 0.4f, false);
    const auto hovered = face (82.0f, 0.4f, true);

    int changed = 0;
    for (int y = 0; y < 82; ++y)
        for (int x = 0; x < 82; ++x)
            if (plain.getPixelAt (x, y) != hovered.getPixelAt (x, y))
            {
                ++changed;
                const auto distance = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom ({ 41.0f, 41.0f });
                EXPECT_NEAR (distance, 24.32f, 1.6f) << x << ", " << y;
            }
    EXPECT_GT (changed, 100);
}

TEST_F (KnobFaceTest, BodyAndCapAreShadedFromAbove)
{
    zel::isLightTheme = false;
    const auto image = face (82.0f, 0.0f);
    const auto brightness = [&image] (int x, int y) { return image.getPixelAt (x, y).getPerceivedBrightness(); };

    // Cap (radius 19.76): lighter just inside its top than just inside its bottom.
    EXPECT_GT (brightness (41, 23), brightness (41, 58) + 0.05f);
    // Body ring (19.76 ... 24.32 px out): lit from the upper left.
    EXPECT_GT (brightness (25, 25), brightness (56, 56) + 0.05f);
}
} // namespace
