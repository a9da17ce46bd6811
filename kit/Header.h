#pragma once

#include "kit/IconButton.h"
#include "kit/PresetBox.h"
#include "kit/ThemeToggle.h"

namespace zel::zel_default
{
/** The kit's header bar across the top of the design surface: preset box, previous / next / gear
    buttons and the theme switch laid out from the right edge, over a painted bar with the
    maker's wordmark, the product title (the family word's pieces, then the title after its first
    hyphen) and a letter-spaced subtitle. The owner sets the bounds and installs the children's
    callbacks. Not opaque. Message thread. */
class Header : public juce::Component
{
public:
    Header (juce::String titleText, juce::String subtitleText);
    ~Header() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    PresetBox presetBox;
    IconButton prevButton { IconButton::previousIcon };
    IconButton nextButton { IconButton::nextIcon };
    IconButton gearButton { IconButton::gearIcon };
    ThemeToggle themeToggle;

    int presetBoxWidth = 150;
    juce::String title;
    juce::String subtitle;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};
} // namespace zel::zel_default
