#include "editor/LayerCache.h"

#include "kit/Theme.h"

void LayerCache::draw (juce::Graphics& g, int width, int height, const std::function<void (juce::Graphics&)>& paintLayer)
{
    if (width <= 0 || height <= 0)
        return;

    const auto& accents = zel::getAccentColours();
    const Key current { zel::isLightTheme.load(), accents.accent1.getARGB(), accents.accent2.getARGB(), width, height,
                        g.getInternalContext().getPhysicalPixelScaleFactor() };

    const int pixelWidth = juce::jmax (1, juce::roundToInt ((float) width * current.scale));
    const int pixelHeight = juce::jmax (1, juce::roundToInt ((float) height * current.scale));

    if (image.isNull() || ! (current == key))
    {
        image = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, pixelWidth, pixelHeight, true, juce::SoftwareImageType());
        juce::Graphics layer (image);
        layer.addTransform (juce::AffineTransform::scale ((float) pixelWidth / (float) width,
                                                          (float) pixelHeight / (float) height));
        paintLayer (layer);
        key = current;
    }

    // At the design scale this is a plain copy; otherwise the image maps one-to-one onto device
    // pixels through the context's transform.
    if (pixelWidth == width && pixelHeight == height)
        g.drawImageAt (image, 0, 0);
    else
        g.drawImageTransformed (image, juce::AffineTransform::scale ((float) width / (float) pixelWidth,
                                                                     (float) height / (float) pixelHeight));
}
