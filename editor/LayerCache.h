#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** An image of a component's static painting layer (backgrounds, glows, cards, fixed captions),
    rendered at the device's pixel scale and drawn back on later paints.

    The layer is rendered again whenever anything it may depend on differs from the last render:
    the theme flag, the accent pair, the component size or the physical pixel scale of the
    graphics context. So a theme change needs only a repaint, as for uncached painting, and a
    paint clipped to a small region costs a copy of that region instead of the gradient fills.
    Message thread only. */
class LayerCache
{
public:
    /** An opaque layer (one that covers its whole area) is kept without alpha, so drawing it
        back is a plain copy. */
    explicit LayerCache (bool isOpaqueLayer) : opaque (isOpaqueLayer) {}

    /** Draws the layer at (0, 0, width, height) in g's coordinates, first calling paintLayer into
        a fresh image when the cached one is stale. paintLayer must depend on nothing but the
        things listed above. */
    void draw (juce::Graphics& g, int width, int height, const std::function<void (juce::Graphics&)>& paintLayer);

    /** Forgets the image; the next draw renders the layer again. */
    void clear() { image = {}; }

private:
    struct Key
    {
        bool light = false;
        juce::uint32 accent1 = 0, accent2 = 0;
        int width = 0, height = 0;
        float scale = 0.0f;

        bool operator== (const Key& other) const noexcept
        {
            return light == other.light && accent1 == other.accent1 && accent2 == other.accent2
                && width == other.width && height == other.height && scale == other.scale;
        }
    };

    const bool opaque;
    juce::Image image;
    Key key;
};
