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

void LayerCache::draw (juce::Graphics& g, const juce::Component& owner, const std::function<void (juce::Graphics&)>& paintLayer)
{
    const int width = owner.getWidth();
    const int height = owner.getHeight();

    if (width <= 0 || height <= 0)
        return;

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
    else if (pixelWidth == width && pixelHeight == height && current.offset.isOrigin())
        g.drawImageAt (image, 0, 0);
    else if (wholePixels)
        g.drawImageTransformed (image, juce::AffineTransform::scale ((float) width / (float) pixelWidth,
                                                                     (float) height / (float) pixelHeight));
    else
        drawPart (g, image, {});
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
