#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The limiter's vertical decibel fader: drags one parameter along a 16 px track that also shows
    a level meter with a peak mark, a seven-step dB scale and the value text.

    Geometry follows the component's size (W x H): track (W/2 - 8, 40, 16, H - 110), meter area
    from y 44 with height H - 118, 64 x 26 thumb centred on 40 + (1 - value) x track height.
    Message thread only; the meter positions arrive from the editor's tick through setLevels. */
class LimitFader : public juce::Component
{
public:
    /** Binds to the parameter `parameterId` of `state` and shows its value at once. */
    LimitFader (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::String caption);
    ~LimitFader() override;

    /** Meter level and peak-hold positions (0..1). Stores both only when either differs from the
        stored one by more than 0.004, so a steady meter costs no paint, and then repaints just
        the part of the meter strip where the bar or the peak mark moved. */
    void setLevels (float newLevel, float newPeak);

    /** The area (in this fader's pixels) whose pixels can differ between the meter drawn with the
        old level and peak and with the new ones; empty when the drawing is the same. */
    juce::Rectangle<int> meterChangeArea (float oldLevel, float oldPeak, float newLevel, float newPeak) const;

    /** The shown parameter value, normalised 0..1. */
    float getValue() const noexcept { return value; }
    float getLevel() const noexcept { return level; }
    float getPeak() const noexcept { return peak; }

    /** The seven scale numbers, top (range end) to bottom (range start): "0" or U+2212 and the
        rounded magnitude. The faders' ranges end at 0 dB, so no number is positive. */
    static juce::StringArray scaleNumbers (const juce::NormalisableRange<float>& range);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

private:
    /** The attachment's callback with the plain value; also the first update. */
    void updateFromParameter (float plainValue);

    /** Snapped plain value of a normalised position (clamped to 0..1 first). */
    float plainValueOf (float normalised) const;

    /** The thumb with its shadow, outline and grip. */
    void paintThumb (juce::Graphics& g, juce::Rectangle<float> thumb);

    /** The outline of a rounded rectangle, as Graphics::drawRoundedRectangle strokes it, kept
        until the rectangle or the context's pixel scale (which sets the stroke's accuracy)
        changes: filling the same stroke draws the same pixels, and stroking is most of what a
        meter strip's repaint would otherwise cost. */
    struct CachedOutline
    {
        const juce::Path& of (juce::Rectangle<float> newBox, float cornerSize, float thickness, float newScale);

        juce::Rectangle<float> box;
        float scale = 0.0f;
        juce::Path stroke;
    };

    float trackHeight() const noexcept { return (float) getHeight() - 110.0f; }
    float thumbCentre() const noexcept { return 40.0f + (1.0f - value) * trackHeight(); }

    // Null only for an id the state does not hold; the fader then draws but sets nothing.
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    juce::String label;
    float value = 0.0f;
    float level = 0.0f;
    float peak = 0.0f;
    float dragStartValue = 0.0f;
    int dragStartY = 0;
    CachedOutline trackOutline;
    CachedOutline thumbOutline;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimitFader)
};
