#include "editor/LayerCache.h"
#include "kit/Theme.h"
#include "support/ThemeRestore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// A component whose whole painting is a cached layer of theme- and accent-coloured shapes with
// antialiased edges and a gradient; it counts how often the layer is rendered.
class LayeredComponent : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        cache.draw (g, *this, [this] (juce::Graphics& layer) { ++renders; paintLayer (layer, getWidth(), getHeight()); });
    }

    static void paintLayer (juce::Graphics& g, int width, int height)
    {
        const float w = (float) width, h = (float) height;
        g.setColour (zel::isLightTheme.load() ? juce::Colours::white : juce::Colours::darkslategrey);
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);
        g.setGradientFill (juce::ColourGradient (zel::getAccentColours().accent1, w / 2.0f, h / 2.0f,
                                                 juce::Colours::transparentBlack, 0.0f, 0.0f, true));
        g.fillEllipse (5.3f, 4.1f, w - 12.0f, h - 9.0f);
        g.setColour (zel::getAccentColours().accent2);
        g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 10.0f, 1.0f);
    }

    LayerCache cache { false };
    int renders = 0;
};

// The component at (x, y) in a parent drawn under a uniform scale, as the scaled editor shows
// its content; painted whole into an image of the scaled parent's size.
struct ScaledScene
{
    ScaledScene() { parent.addAndMakeVisible (child); }

    void layOut (float newScale, int x, int y, int w, int h)
    {
        parent.setBounds (0, 0, 300, 200);
        parent.setTransform (juce::AffineTransform::scale (newScale));
        child.setBounds (x, y, w, h);
        scale = newScale;
    }

    juce::Image paintCached()
    {
        return paint ([this] (juce::Graphics& g) { child.paintEntireComponent (g, false); });
    }

    // The layer painted directly, without any image in between.
    juce::Image paintDirect()
    {
        return paint ([this] (juce::Graphics& g) { LayeredComponent::paintLayer (g, child.getWidth(), child.getHeight()); });
    }

    juce::Image paint (const std::function<void (juce::Graphics&)>& paintChild)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (300.0f * scale), juce::roundToInt (200.0f * scale), true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::translation ((float) child.getX(), (float) child.getY()).scaled (scale));
        paintChild (g);
        return image;
    }

    ScopedThemeRestore theme;
    juce::Component parent;
    LayeredComponent child;
    float scale = 1.0f;
};

// Pixels whose channels differ by more than 2. A layer composited from an image rounds a little
// differently from shapes drawn one by one, but a copy that lands a fraction of a pixel off, or is
// resampled, smears every antialiased edge by far more.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            n += std::abs ((int) p.getAlpha() - (int) q.getAlpha()) > 2 || std::abs ((int) p.getRed() - (int) q.getRed()) > 2
                 || std::abs ((int) p.getGreen() - (int) q.getGreen()) > 2 || std::abs ((int) p.getBlue() - (int) q.getBlue()) > 2
                     ? 1 : 0;
        }
    return n;
}

struct ScaleCase { const char* name; float scale; int x, y; };
void PrintTo (const ScaleCase& row, std::ostream* os) { *os << row.name; }
// The window scales the layer is shown at, with positions off the device grid.
const ScaleCase windowScales[] {
    { "designScale",    1.0f,              40, 30 },
    { "scale16",        1.6f,              41, 33 },
    { "scale1373",      1373.0f / 1100.0f, 37, 29 },
    { "smallestWindow", 0.6f,              39, 31 },
};

class LayerCacheCopy : public ::testing::TestWithParam<ScaleCase> {};

// The copy lands on the device pixels a direct paint covers, with the same pixels up to rounding:
// the layer is rendered at the component's own sub-pixel position, not resampled.
TEST_P (LayerCacheCopy, EqualsADirectPaintOfTheLayer)
{
    const auto& c = GetParam();
    ScaledScene scene;
    zel::isLightTheme = false;
    scene.layOut (c.scale, c.x, c.y, 177, 83);
    EXPECT_EQ (differingPixels (scene.paintCached(), scene.paintDirect()), 0);
}

INSTANTIATE_TEST_SUITE_P (Table, LayerCacheCopy, ::testing::ValuesIn (windowScales),
    [] (const auto& row) { return std::string (row.param.name); });

// The layer's pixels drawn whole with alpha onto an opaque backdrop: what the cache must show,
// bit for bit, though it copies the opaque part of its image instead of blending it.
juce::Image paintLayerPixelsOver (ScaledScene& scene, juce::Colour backdrop)
{
    const float s = scene.scale;
    const juce::Point<float> device { (float) scene.child.getX() * s, (float) scene.child.getY() * s };
    const juce::Point<float> offset { device.x - std::floor (device.x), device.y - std::floor (device.y) };
    juce::Image layer (juce::Image::ARGB, (int) std::ceil ((float) scene.child.getWidth() * s + offset.x),
                       (int) std::ceil ((float) scene.child.getHeight() * s + offset.y), true, juce::SoftwareImageType());
    {
        juce::Graphics lg (layer);
        lg.addTransform (juce::AffineTransform::scale (s).translated (offset));
        LayeredComponent::paintLayer (lg, scene.child.getWidth(), scene.child.getHeight());
    }

    juce::Image out (juce::Image::RGB, juce::roundToInt (300.0f * s), juce::roundToInt (200.0f * s), false,
                     juce::SoftwareImageType());
    juce::Graphics g (out);
    g.fillAll (backdrop);
    g.drawImageAt (layer, (int) std::floor (device.x), (int) std::floor (device.y));
    return out;
}

juce::Image paintCachedOver (ScaledScene& scene, juce::Colour backdrop)
{
    juce::Image out (juce::Image::RGB, juce::roundToInt (300.0f * scene.scale), juce::roundToInt (200.0f * scene.scale),
                     false, juce::SoftwareImageType());
    juce::Graphics g (out);
    g.fillAll (backdrop);
    g.addTransform (juce::AffineTransform::translation ((float) scene.child.getX(), (float) scene.child.getY()).scaled (scene.scale));
    scene.child.paintEntireComponent (g, false);
    return out;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

class LayerCacheOpaqueInterior : public ::testing::TestWithParam<ScaleCase> {};

// Over an opaque window, in both themes: the same pixels as the layer's image drawn whole.
TEST_P (LayerCacheOpaqueInterior, DrawsExactlyTheWholeLayerImage)
{
    const auto& c = GetParam();
    ScaledScene scene;
    scene.layOut (c.scale, c.x, c.y, 177, 83);

    for (const bool light : { false, true })
    {
        zel::isLightTheme = light;
        const auto backdrop = light ? juce::Colour (0xFFE7EBF3) : juce::Colour (0xFF101820);
        EXPECT_TRUE (samePixels (paintCachedOver (scene, backdrop), paintLayerPixelsOver (scene, backdrop)))
            << (light ? "light" : "dark");
    }
}

INSTANTIATE_TEST_SUITE_P (Table, LayerCacheOpaqueInterior, ::testing::ValuesIn (windowScales),
    [] (const auto& row) { return std::string (row.param.name); });

struct ChangeCase { const char* name; std::function<void (ScaledScene&)> change; bool rendersAgain; };
void PrintTo (const ChangeCase& row, std::ostream* os) { *os << row.name; }
class LayerCacheKey : public ::testing::TestWithParam<ChangeCase> {};

// After a change, the next paint renders the layer again exactly when the picture may differ,
// and shows what a direct paint shows (up to rounding) either way.
TEST_P (LayerCacheKey, RendersAgainOnlyWhenTheLayerMayLookDifferent)
{
    const auto& c = GetParam();
    ScaledScene scene;
    zel::isLightTheme = false;
    scene.layOut (1373.0f / 1100.0f, 37, 29, 177, 83);
    scene.paintCached();
    ASSERT_EQ (scene.child.renders, 1);

    c.change (scene);
    const auto cached = scene.paintCached();
    EXPECT_EQ (scene.child.renders, c.rendersAgain ? 2 : 1);
    EXPECT_EQ (differingPixels (cached, scene.paintDirect()), 0);
}

INSTANTIATE_TEST_SUITE_P (Table, LayerCacheKey, ::testing::Values (
    ChangeCase { "nothing",        [] (ScaledScene&) {}, false },
    ChangeCase { "themeFlip",      [] (ScaledScene&) { zel::isLightTheme = true; }, true },
    ChangeCase { "accentChange",   [] (ScaledScene&) { zel::getAccentColours().accent1 = juce::Colours::orange; }, true },
    ChangeCase { "resize",         [] (ScaledScene& s) { s.child.setSize (160, 83); }, true },
    ChangeCase { "rescale",        [] (ScaledScene& s) { s.layOut (1.6f, 37, 29, 177, 83); }, true },
    ChangeCase { "subPixelMove",   [] (ScaledScene& s) { s.child.setTopLeftPosition (38, 29); }, true }),
    [] (const auto& row) { return std::string (row.param.name); });

// The part of a zone a clip reaches, at the design scale where it is exact to the pixel.
struct ReachCase { const char* name; std::vector<juce::Rectangle<int>> clip; juce::Rectangle<int> zone, reach; };
void PrintTo (const ReachCase& row, std::ostream* os) { *os << row.name; }
class LayerCacheReach : public ::testing::TestWithParam<ReachCase> {};

TEST_P (LayerCacheReach, IsTheBoundsOfTheClipWithinTheZone)
{
    const auto& c = GetParam();
    juce::Image image (juce::Image::RGB, 300, 200, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    juce::RectangleList<int> clip;
    for (const auto& r : c.clip)
        clip.add (r);
    g.reduceClipRegion (clip);
    EXPECT_EQ (LayerCache::reachOfClip (g, c.zone), c.reach);
}

INSTANTIATE_TEST_SUITE_P (Table, LayerCacheReach, ::testing::Values (
    ReachCase { "inside",         { { 10, 10, 20, 5 } },                   { 0, 0, 100, 100 }, { 10, 10, 20, 5 } },
    ReachCase { "twoApart",       { { 10, 10, 5, 5 }, { 50, 40, 5, 5 } },  { 0, 0, 100, 100 }, { 10, 10, 45, 35 } },
    ReachCase { "acrossTheEdges", { { 90, 95, 30, 30 } },                  { 0, 0, 100, 100 }, { 90, 95, 10, 5 } },
    ReachCase { "onePixelCorner", { { 99, 0, 1, 1 } },                     { 0, 0, 100, 100 }, { 99, 0, 1, 1 } },
    ReachCase { "zoneInsideClip", { { 0, 0, 300, 200 } },                  { 20, 30, 40, 50 }, { 20, 30, 40, 50 } },
    ReachCase { "outside",        { { 150, 0, 10, 10 } },                  { 0, 0, 100, 100 }, {} },
    ReachCase { "touchingOnly",   { { 100, 0, 10, 10 } },                  { 0, 0, 100, 100 }, {} }),
    [] (const auto& row) { return std::string (row.param.name); });

// An opaque component whose painting is its cached layer, drawn whole or zone by zone.
class OpaqueLayered : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        const auto painter = [this] (juce::Graphics& layer)
        {
            layer.fillAll (juce::Colours::darkslategrey);
            LayeredComponent::paintLayer (layer, getWidth(), getHeight());
        };

        if (zones.isEmpty())
            cache.draw (g, *this, painter);
        else
            cache.draw (g, *this, painter, zones);
    }

    LayerCache cache { true };
    juce::RectangleList<int> zones;
};

// The component at (x, y) in a parent under the given scale, painted into an image first filled
// with a colour the layer does not use, clipped to areas given in the component's coordinates.
juce::Image paintOpaqueClipped (float scale, juce::Point<int> at, const juce::RectangleList<int>& zones,
                                const std::vector<juce::Rectangle<int>>& clipAreas)
{
    juce::Component parent;
    OpaqueLayered child;
    parent.addAndMakeVisible (child);
    parent.setBounds (0, 0, 300, 200);
    parent.setTransform (juce::AffineTransform::scale (scale));
    child.setBounds (at.x, at.y, 177, 83);
    child.zones = zones;

    juce::Image image (juce::Image::RGB, juce::roundToInt (300.0f * scale), juce::roundToInt (200.0f * scale), false,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colours::magenta);

    juce::RectangleList<int> deviceClip;
    for (const auto& r : clipAreas)
        deviceClip.add (((r + at).toFloat() * scale).getSmallestIntegerContainer());
    g.reduceClipRegion (deviceClip);

    g.addTransform (juce::AffineTransform::translation ((float) at.x, (float) at.y).scaled (scale));
    child.paintEntireComponent (g, false);
    return image;
}

class LayerCacheZones : public ::testing::TestWithParam<ScaleCase> {};

// Zone by zone, the window gets exactly the pixels the whole layer gives under the same clip:
// regions inside zones, in the rest of the component, across a zone's edge, and the whole.
TEST_P (LayerCacheZones, CopyExactlyWhatTheWholeLayerCopies)
{
    const auto& c = GetParam();
    ScopedThemeRestore theme;
    zel::isLightTheme = false;
    juce::RectangleList<int> zones;
    zones.add ({ 10, 10, 40, 60 });
    zones.add ({ 100, 5, 30, 30 });

    const std::vector<std::vector<juce::Rectangle<int>>> clips {
        { { 20, 12, 8, 50 }, { 105, 10, 20, 8 }, { 150, 50, 20, 20 }, { 45, 65, 20, 10 } },
        { { 0, 0, 177, 83 } },
        { { 60, 40, 3, 3 } },
    };

    for (size_t i = 0; i < clips.size(); ++i)
        EXPECT_TRUE (samePixels (paintOpaqueClipped (c.scale, { c.x, c.y }, zones, clips[i]),
                                 paintOpaqueClipped (c.scale, { c.x, c.y }, {}, clips[i])))
            << "clip " << i;
}

INSTANTIATE_TEST_SUITE_P (Table, LayerCacheZones, ::testing::Values (
    ScaleCase { "designScale",       1.0f,            40, 30 },
    ScaleCase { "scale16",           1.6f,            40, 30 },
    ScaleCase { "scale1373",         1373.0f / 1100.0f, 0, 0 },
    ScaleCase { "offTheDeviceGrid",  1373.0f / 1100.0f, 37, 29 },
    ScaleCase { "smallestWindow",    0.6f,            40, 30 }),
    [] (const auto& row) { return std::string (row.param.name); });
} // namespace
