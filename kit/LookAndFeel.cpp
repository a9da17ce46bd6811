/*
 * Gives JUCE components the kit's look. applyThemeColours copies the current palette and accent
 * colours into a look-and-feel's colour ids. The LookAndFeel subclass calls it once on
 * construction, so a later theme change needs another call. The draw overrides instead read the
 * palette and accents at each paint, and take their fonts from the shared typefaces through
 * getKitFont and getTypefaceForFont.
 */
#include "kit/LookAndFeel.h"

#include "kit/KnobFace.h"
#include "kit/Painters.h"
#include "kit/SharedGfx.h"
#include "kit/Theme.h"

namespace zel
{
void applyThemeColours (juce::LookAndFeel& lookAndFeel)
{
    // The popup and alert panel colour comes from the light flag, not from the palette.
    const auto light = isLightTheme.load();
    const auto& p = getPalette();
    const auto accent1 = getAccentColours().accent1;
    const auto panel = light ? juce::Colours::white : juce::Colour (0xFF0B1018u);

    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, panel);
    lookAndFeel.setColour (juce::PopupMenu::textColourId, p.textPrimary);
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, accent1.withAlpha (light ? 0.18f : 0.22f));
    lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, p.textPrimary);
    lookAndFeel.setColour (juce::PopupMenu::headerTextColourId, p.textSecondary);
    lookAndFeel.setColour (juce::Label::textColourId, p.textPrimary);
    lookAndFeel.setColour (juce::TextEditor::textColourId, p.textPrimary);
    lookAndFeel.setColour (juce::TextEditor::backgroundColourId, p.controlBackground);
    lookAndFeel.setColour (juce::TextEditor::outlineColourId, p.outline);
    lookAndFeel.setColour (juce::TextEditor::focusedOutlineColourId, accent1);
    // 0x59 is 89 of 255, about 35 % opacity for selected text.
    lookAndFeel.setColour (juce::TextEditor::highlightColourId, accent1.withAlpha ((juce::uint8) 0x59));
    lookAndFeel.setColour (juce::CaretComponent::caretColourId, accent1);
    lookAndFeel.setColour (juce::TextButton::textColourOffId, p.textPrimary);
    lookAndFeel.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    lookAndFeel.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    lookAndFeel.setColour (juce::AlertWindow::backgroundColourId, panel);
    lookAndFeel.setColour (juce::AlertWindow::textColourId, p.textPrimary);
    lookAndFeel.setColour (juce::AlertWindow::outlineColourId, accent1);
}

namespace zel_default
{
LookAndFeel::LookAndFeel()
{
    // The colour ids are set only here; changing the theme later needs applyThemeColours called
    // again on this object.
    applyThemeColours (*this);
}

juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    auto* gfx = SharedGfx::getInstance();
    // A font that reaches this lookup gets the bold face when flagged bold and the regular face
    // otherwise; there is no medium case.
    return font.isBold() ? gfx->boldTypeface : gfx->regularTypeface;
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool shouldDrawButtonAsHighlighted, bool)
{
    // A pressed button looks like a hovered one, and the button's own colour ids are not used.
    const auto& p = getPalette();
    const auto accent1 = getAccentColours().accent1;
    // The box is inset 1 px on every side, and its size is clamped at zero so a button under 2 px
    // wide or high gets an empty box.
    const juce::Rectangle<float> box (1.0f, 1.0f, (float) juce::jmax (0, button.getWidth() - 2),
                                      (float) juce::jmax (0, button.getHeight() - 2));

    // On highlight the background takes 8 % of the accent.
    g.setColour (shouldDrawButtonAsHighlighted ? p.controlBackground.interpolatedWith (accent1, 0.08f)
                                               : p.controlBackground);
    g.fillRoundedRectangle (box, 10.0f);

    // 153 of 255 is 60 % accent opacity for the highlighted outline.
    g.setColour (shouldDrawButtonAsHighlighted ? accent1.withAlpha ((juce::uint8) 153) : p.outline);
    g.drawRoundedRectangle (box, 10.0f, 1.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The size is 32 % of the button height, clamped to 10..13, in the bold face: a 30 px button
    // gives 9.6 and so 10, a 40 px one 12.8, and a 50 px one 16 and so 13.
    return getKitFont (juce::jlimit (10.0f, 13.0f, (float) buttonHeight * 0.32f), 2);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (getPalette().textPrimary);
    // Through the virtual table, so a subclass's button font applies.
    const auto font = getTextButtonFont (button, button.getHeight());
    // The text is centred over the whole button with 2.2 px between glyphs, not within the inset
    // box.
    drawTrackedText (g, button.getButtonText(),
                     { 0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight() },
                     font, 2.2f, juce::Justification::centred);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The fill uses the colour id that applyThemeColours set, while the border reads the live
    // accent at half opacity.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (getAccentColours().accent1.withAlpha (0.5f));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return getKitFont (14.0f, 0);
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    // The size is 60 % of the label height, clamped to 10..14, in the medium face: 20 px gives 12,
    // and 30 px gives 18 and so 14.
    return getKitFont (juce::jlimit (10.0f, 14.0f, (float) label.getHeight() * 0.6f), 1);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                    float, float, juce::Slider& slider)
{
    // The face always spans -135..+135 degrees: the kit knob gives its slider exactly that range,
    // so the slider's own rotary angles are not consulted.
    drawKnobFace (g, juce::Rectangle<int> (x, y, width, height).toFloat(), sliderPosProportional,
                  slider.isMouseOverOrDragging (true), slider.isEnabled());
}
} // namespace zel_default
} // namespace zel
