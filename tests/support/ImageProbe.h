#pragma once

#include <cstdlib>
#include <functional>
#include <juce_graphics/juce_graphics.h>

/** Small helpers for rendering tests: draw into a transparent ARGB image and probe pixels. */
namespace probe
{
/** A transparent ARGB image of w x h with the drawing done by paint, origin at (ox, oy). */
inline juce::Image render (int w, int h, const std::function<void (juce::Graphics&)>& paint,
                           int ox = 0, int oy = 0)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setOrigin (ox, oy);
    paint (g);
    return image;
}

/** True when every channel of a and b differs by at most tolerance. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance
        && std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

/** The smallest rectangle of pixels whose alpha exceeds threshold (empty when there are none). */
inline juce::Rectangle<int> inkBounds (const juce::Image& image, int threshold = 0)
{
    int left = image.getWidth(), right = -1, top = image.getHeight(), bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if ((int) image.getPixelAt (x, y).getAlpha() > threshold)
            {
                left = juce::jmin (left, x); right = juce::jmax (right, x);
                top = juce::jmin (top, y); bottom = juce::jmax (bottom, y);
            }
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}

/** Number of pixels whose alpha exceeds threshold. */
inline int inkCount (const juce::Image& image, int threshold = 0)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += (int) image.getPixelAt (x, y).getAlpha() > threshold ? 1 : 0;
    return n;
}

/** True when both images have the same size and the same pixels. */
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace probe
