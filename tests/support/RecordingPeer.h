#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A window without a native window: a top-level component whose peer only records the areas
    the component tree asks it to repaint, the way a real peer collects them between two paint
    cycles, and paints exactly those areas onto a persistent image, clipped to them, as a window
    keeps its pixels between paints. Used to check and to time what a tick invalidates.

    The window shows one child at (0, 0) with the window's size. Message thread only. */
class RecordedWindow : public juce::Component
{
public:
    RecordedWindow (juce::Component& childToShow, int width, int height)
        : child (childToShow),
          screen (juce::Image::RGB, width, height, true, juce::SoftwareImageType())
    {
        addAndMakeVisible (child);
        setBounds (0, 0, width, height);
        setVisible (true);
        addToDesktop (0);
        paintInvalidated();
    }

    ~RecordedWindow() override
    {
        removeFromDesktop();
        removeChildComponent (&child);
    }

    void resized() override { child.setBounds (getLocalBounds()); }

    /** Changes the window size; the screen image is replaced and painted whole, as a window
        is after a resize. */
    void resizeWindow (int width, int height)
    {
        setSize (width, height);
        screen = juce::Image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
        pending.clear();
        pending.add (getLocalBounds());
        paintInvalidated();
    }

    /** The area invalidated since the last paint (window pixels). */
    const juce::RectangleList<int>& invalidated() const noexcept { return pending; }

    /** Paints what was invalidated onto the screen image, clipped to it, and forgets it. The
        areas are cleared first, as a window's back buffer is. */
    void paintInvalidated()
    {
        if (! pending.isEmpty())
        {
            // A window's back buffer starts each invalidated area cleared.
            for (const auto& area : pending)
                screen.clear (area);

            juce::LowLevelGraphicsSoftwareRenderer context (screen, {}, pending);
            getPeer()->handlePaint (context);
        }

        pending.clear();
    }

    /** A full paint of the window into a new image, independent of the screen image. */
    juce::Image paintWhole()
    {
        juce::Image image (juce::Image::RGB, getWidth(), getHeight(), true, juce::SoftwareImageType());
        juce::LowLevelGraphicsSoftwareRenderer context (image, {}, juce::RectangleList<int> (getLocalBounds()));
        getPeer()->handlePaint (context);
        return image;
    }

    const juce::Image& screenImage() const noexcept { return screen; }

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new Peer (*this, styleFlags); }

private:
    class Peer : public juce::ComponentPeer
    {
    public:
        Peer (RecordedWindow& window, int windowStyleFlags)
            : juce::ComponentPeer (window, windowStyleFlags), owner (window), bounds (window.getBounds()) {}

        void repaint (const juce::Rectangle<int>& area) override { owner.pending.add (area.getIntersection (bounds.withZeroOrigin())); }
        void performAnyPendingRepaintsNow() override {}

        void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
        using juce::ComponentPeer::localToGlobal;
        using juce::ComponentPeer::globalToLocal;

        void* getNativeHandle() const override { return nullptr; }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setMinimised (bool) override {}
        bool isMinimised() const override { return false; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return false; }
        void toFront (bool) override {}
        void toBehind (juce::ComponentPeer*) override {}
        bool isFocused() const override { return false; }
        void grabFocus() override {}
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }

    private:
        RecordedWindow& owner;
        juce::Rectangle<int> bounds;
    };

    juce::Component& child;
    juce::Image screen;
    juce::RectangleList<int> pending;
};
