#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zel
{
/** Copies the current theme and accent colours into the eighteen colour ids the kit sets on a
    look-and-feel. Call again after every theme or accent change. Message thread. */
void applyThemeColours (juce::LookAndFeel& lookAndFeel);

namespace zel_default
{
/** The kit's look-and-feel: theme colours, embedded typefaces, rounded boxes, letter-spaced
    button text, accent-outlined menus and the kit knob face for rotary sliders. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    juce::Font getLabelFont (juce::Label& label) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};
} // namespace zel_default
} // namespace zel
