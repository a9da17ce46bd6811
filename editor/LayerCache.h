#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** An image of a component's static painting layer (backgrounds, glows, cards, fixed captions),
    rendered on the device's pixel grid and copied back on later paints.

    The layer is rendered at the context's physical pixel scale and at the sub-pixel offset where
    the component's origin falls on the device (found through the component's position under its
    top-level component), so drawing it back maps one image pixel onto one device pixel: a plain
    copy at any window scale, with the shapes where a direct paint would put them.

    The layer is rendered again whenever anything it may depend on differs from the last render:
    the theme flag, the accent pair, the component size, the physical pixel scale or the sub-pixel
    offset. So a theme change needs only a repaint, as for uncached painting, and a paint clipped
    to a small region costs a copy of that region instead of the gradient fills. Message thread
    only. */
class LayerCache
{
public:
    /** An opaque layer (one that covers its whole area) whose component sits on whole device
        pixels is kept without alpha and sized to the rounded device size, so drawing it back is
        a plain copy that also fills a last, partly covered device row or column. */
    explicit LayerCache (bool isOpaqueLayer) : opaque (isOpaqueLayer) {}

    /** Draws the layer over the whole of `owner` (the component being painted into g), first
        calling paintLayer into a fresh image when the cached one is stale. paintLayer draws in
        the component's coordinates and must depend on nothing but the things listed above. */
    void draw (juce::Graphics& g, const juce::Component& owner, const std::function<void (juce::Graphics&)>& paintLayer);

    /** The same for an opaque layer, drawn zone by zone: for each of `zones` (areas of owner,
        together with the rest of owner's area) only the part the clip reaches is copied. A layer
        whose component does not sit on whole device pixels has alpha at its edges, and is drawn
        whole instead; so is any layer when the clip's bounds take in the whole component.
        The renderer clips a drawn image through an edge table as tall as the image and then cuts
        away row by row everything the clip leaves out; when a paint repaints a few small regions
        far apart (a meter tick), that costs more than the copy. Zones around the regions that
        repaint on their own keep each copy to about its region. The pixels are the same: every
        pixel in the clip is copied once or more from the same image pixel. */
    void draw (juce::Graphics& g, const juce::Component& owner, const std::function<void (juce::Graphics&)>& paintLayer,
               const juce::RectangleList<int>& zones);

    /** The smallest rectangle of `zone` (in the coordinates g paints in) that holds all of the
        clip within it, to a unit of those coordinates; empty when the clip does not reach it. */
    static juce::Rectangle<int> reachOfClip (const juce::Graphics& g, juce::Rectangle<int> zone);

    /** Forgets the image; the next draw renders the layer again. */
    void clear() { image = {}; }

private:
    struct Key
    {
        bool light = false;
        juce::uint32 accent1 = 0, accent2 = 0;
        int width = 0, height = 0;
        float scale = 0.0f;
        juce::Point<float> offset;

        bool operator== (const Key& other) const noexcept
        {
            return light == other.light && accent1 == other.accent1 && accent2 == other.accent2
                && width == other.width && height == other.height && scale == other.scale && offset == other.offset;
        }
    };

    /** Finds the largest band of whole rows, and within it of whole columns, whose pixels are
        all fully opaque, and keeps a copy of it without alpha in `interior`. */
    void splitOpaqueInterior();

    /** Renders the image when it is stale; false when owner has no area. */
    bool update (juce::Graphics& g, const juce::Component& owner, const std::function<void (juce::Graphics&)>& paintLayer);

    /** Draws `part` (a piece of the layer's image whose top-left pixel is `at` in it) onto its
        device pixels. */
    void drawPart (juce::Graphics& g, const juce::Image& part, juce::Point<int> at) const;

    const bool opaque;
    juce::Image image;
    Key key;

    // For a layer with alpha: its fully opaque interior (in image pixels) and a copy of those
    // pixels without alpha. Drawing a pixel of alpha 255 gives exactly that pixel, so the copy
    // draws the same picture by a row copy instead of a blend per pixel; only the band around it
    // (the antialiased rounded corners and edges) is blended.
    juce::Rectangle<int> interiorArea;
    juce::Image interior;
};
