#pragma once

#include <atomic>
#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

namespace zel
{
/** The process-wide holder of the embedded Poppins typefaces and the header's wordmark images.
    Created on first use from any thread (under a lock), deleted by the framework at shutdown,
    and created anew if asked for again after that. The images are filled and read by the
    header painter on the message thread. */
class SharedGfx : public juce::DeletedAtShutdown
{
public:
    ~SharedGfx() override;

    /** The instance, created on first use; null only to a call made during its construction. */
    static SharedGfx* getInstance();

    juce::Typeface::Ptr regularTypeface;
    juce::Typeface::Ptr mediumTypeface;
    juce::Typeface::Ptr boldTypeface;
    juce::Image logo;       // the decoded wordmark, empty until the first header paint
    juce::Image logoLight;  // its light-theme variant, made once right after the decode

private:
    SharedGfx();
};

/** A new reference to the shared Poppins Medium typeface. */
juce::Typeface::Ptr getMediumTypeface();

/** A font of the embedded typefaces: weight 1 Medium, 2 or more Bold, anything else Regular;
    height in pixels. */
juce::Font getKitFont (float height, int weight);
} // namespace zel
