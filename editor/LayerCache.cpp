#include "editor/LayerCache.h"

#include "kit/Theme.h"

#include <cmath>

namespace
{
// The fractional part of the device position of owner's origin, for a context of the given
// physical pixel scale. The top-level component's origin is the device origin of its window;
// whatever scales the window as a whole (a display scale) is the ratio between the context's
// scale and the scale the component tree applies itself.
juce::Point<float> subPixelOffset (const juce::Component& owner, float physicalScale)
{
    const auto* top = owner.getTopLevelComponent();
    const auto origin = top->getLocalPoint (&owner, juce::Point<float>());
    const auto unit = top->getLocalPoint (&owner, juce::Point<float> (1000.0f, 0.0f));
    const float treeScale = origin.getDistanceFrom (unit) / 1000.0f;

    if (! (treeScale > 0.0f))
        return {};

    const auto device = origin * (physicalScale / treeScale);
    return { device.x - std::floor (device.x), device.y - std::floor (device.y) };
}

// Added to the copy's translation: the renderer copies an image pixel for pixel only when the
// combined translation lies at or just above a whole pixel (within 1/8), and float rounding in
// composing the transforms could otherwise leave it a hair below.
constexpr float copyBias = 1.0f / 64.0f;
} // namespace

bool LayerCache::update (juce::Graphics& g, const juce::Component& owner, const std::function<void (juce::Graphics&)>& paintLayer)
{
    const int width = owner.getWidth();
    const int height = owner.getHeight();

    if (width <= 0 || height <= 0)
        return false;

    const auto& accents = zel::getAccentColours();
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const Key current { zel::isLightTheme.load(), accents.accent1.getARGB(), accents.accent2.getARGB(), width, height,
                        scale, subPixelOffset (owner, scale) };

    const bool wholePixels = opaque && current.offset.isOrigin();
    const int pixelWidth = juce::jmax (1, wholePixels ? juce::roundToInt ((float) width * scale)
                                                      : (int) std::ceil ((float) width * scale + current.offset.x));
    const int pixelHeight = juce::jmax (1, wholePixels ? juce::roundToInt ((float) height * scale)
                                                       : (int) std::ceil ((float) height * scale + current.offset.y));

    if (image.isNull() || ! (current == key))
    {
        image = juce::Image (wholePixels ? juce::Image::RGB : juce::Image::ARGB, pixelWidth, pixelHeight, true,
                             juce::SoftwareImageType());
        juce::Graphics layer (image);

        if (wholePixels)
            layer.addTransform (juce::AffineTransform::scale ((float) pixelWidth / (float) width,
                                                              (float) pixelHeight / (float) height));
        else
            layer.addTransform (juce::AffineTransform::scale (scale).translated (current.offset));

        paintLayer (layer);
        key = current;
        splitOpaqueInterior();
    }

    return true;
}

void LayerCache::draw (juce::Graphics& g, const juce::Component& owner, const std::function<void (juce::Graphics&)>& paintLayer)
{
    if (! update (g, owner, paintLayer))
        return;

    if (! interiorArea.isEmpty())
    {
        // The band around the interior in four pieces (top and bottom rows whole, then the
        // columns left and right of it), each drawn with alpha; the interior as a copy.
        const int w = image.getWidth(), h = image.getHeight();
        const auto a = interiorArea;
        const juce::Rectangle<int> band[] { { 0, 0, w, a.getY() },
                                           { 0, a.getBottom(), w, h - a.getBottom() },
                                           { 0, a.getY(), a.getX(), a.getHeight() },
                                           { a.getRight(), a.getY(), w - a.getRight(), a.getHeight() } };

        for (const auto& piece : band)
            if (! piece.isEmpty())
                drawPart (g, image.getClippedImage (piece), piece.getPosition());

        drawPart (g, interior, a.getPosition());
    }
    else
    {
        // Image pixels lie on device pixels one to one, so this is a copy at any scale, and one
        // that also fills the last, partly covered device row or column of a whole-pixel layer.
        drawPart (g, image, {});
    }
}

void LayerCache::draw (juce::Graphics& g, const juce::Component& owner, const std::function<void (juce::Graphics&)>& paintLayer,
                       const juce::RectangleList<int>& zones)
{
    jassert (opaque);

    if (! update (g, owner, paintLayer))
        return;

    // Zones may share pixels, which is right only for a copy without alpha: the layer of an
    // opaque component that sits on whole device pixels. Anywhere else it is drawn whole, and
    // so it is for a paint of the whole component (a resize, a theme change), where one copy
    // costs less than the pieces.
    if (image.getFormat() != juce::Image::RGB || g.getClipBounds().contains (owner.getLocalBounds()))
    {
        draw (g, owner, paintLayer);
        return;
    }

    // The zones, then what they leave of the component's area. (Adding the whole area to the
    // list would absorb every zone it contains.)
    juce::RectangleList<int> rest (owner.getLocalBounds());

    for (const auto& zone : zones)
        rest.subtract (zone);

    const auto copyWhereTheClipReaches = [this, &g] (juce::Rectangle<int> zone)
    {
        const auto reach = reachOfClip (g, zone);

        if (reach.isEmpty())
            return;

        // The image pixels under that part (the device pixels it touches). A pixel copied by two
        // zones gets the same value twice.
        const auto pixels = (reach.toFloat() * key.scale + key.offset).getSmallestIntegerContainer()
                                .getIntersection (image.getBounds());

        if (! pixels.isEmpty())
            drawPart (g, image.getClippedImage (pixels), pixels.getPosition());
    };

    for (const auto& zone : zones)
        copyWhereTheClipReaches (zone);

    for (const auto& zone : rest)
        copyWhereTheClipReaches (zone);
}

juce::Rectangle<int> LayerCache::reachOfClip (const juce::Graphics& g, juce::Rectangle<int> zone)
{
    // Narrowed edge by edge by bisection on whether the clip meets a band of the zone, which
    // leaves the clip itself alone (clipping to the zone under a scale would build an edge
    // table of its own).
    if (zone.isEmpty() || ! g.clipRegionIntersects (zone))
        return {};

    const auto firstWhere = [] (int from, int to, auto&& holds)
    {
        // The first value in [from, to) where holds turns true; it holds at to - 1.
        while (from < to - 1)
        {
            const int middle = from + (to - from - 1) / 2;

            if (holds (middle))
                to = middle + 1;
            else
                from = middle + 1;
        }

        return from;
    };

    const int top = firstWhere (zone.getY(), zone.getBottom(), [&] (int y)
    {
        return g.clipRegionIntersects (zone.withBottom (y + 1));
    });
    const int bottom = zone.getBottom() - firstWhere (0, zone.getBottom() - top, [&] (int k)
    {
        return g.clipRegionIntersects (zone.withTop (zone.getBottom() - 1 - k));
    });
    const auto rows = zone.withTop (top).withBottom (bottom);
    const int left = firstWhere (rows.getX(), rows.getRight(), [&] (int x)
    {
        return g.clipRegionIntersects (rows.withRight (x + 1));
    });
    const int right = rows.getRight() - firstWhere (0, rows.getRight() - left, [&] (int k)
    {
        return g.clipRegionIntersects (rows.withLeft (rows.getRight() - 1 - k));
    });

    return juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);
}

void LayerCache::drawPart (juce::Graphics& g, const juce::Image& part, juce::Point<int> at) const
{
    if (key.scale == 1.0f && key.offset.isOrigin())
        g.drawImageAt (part, at.x, at.y);
    else
        g.drawImageTransformed (part, juce::AffineTransform::translation ((float) at.x + copyBias - key.offset.x,
                                                                          (float) at.y + copyBias - key.offset.y)
                                          .scaled (1.0f / key.scale));
}

void LayerCache::splitOpaqueInterior()
{
    interiorArea = {};
    interior = {};

    if (image.getFormat() != juce::Image::ARGB)
        return;

    const int w = image.getWidth(), h = image.getHeight();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto opaqueAt = [&pixels] (int x, int y)
    {
        return reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y))->getAlpha() == 255;
    };

    // The columns: the opaque run through the middle row.
    const int middle = h / 2;
    int left = w / 2, right = w / 2;

    if (! opaqueAt (left, middle))
        return;

    while (left > 0 && opaqueAt (left - 1, middle))
        --left;
    while (right < w && opaqueAt (right, middle))
        ++right;

    // The rows: up and down from the middle while the whole run stays opaque.
    const auto rowOpaque = [&opaqueAt, left, right] (int y)
    {
        for (int x = left; x < right; ++x)
            if (! opaqueAt (x, y))
                return false;
        return true;
    };

    int top = middle, bottom = middle + 1;
    while (top > 0 && rowOpaque (top - 1))
        --top;
    while (bottom < h && rowOpaque (bottom))
        ++bottom;

    interiorArea = juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);
    interior = juce::Image (juce::Image::RGB, interiorArea.getWidth(), interiorArea.getHeight(), false,
                            juce::SoftwareImageType());
    juce::Graphics copy (interior);
    copy.drawImageAt (image.getClippedImage (interiorArea), 0, 0);
}
