#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

namespace zel::zel_default
{
/** The light/dark switch: a moon half and a sun half, the current theme's half filled with the
    accent gradient. Every mouse release it receives (anywhere, any button) flips isLightTheme,
    rewrites the theme file and then calls onChange; it repaints nothing itself. Message thread. */
class ThemeToggle : public juce::Component
{
public:
    ThemeToggle();
    ~ThemeToggle() override;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** Called after the theme was flipped and stored; the owner re-applies colours and repaints. */
    std::function<void()> onChange;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeToggle)
};
} // namespace zel::zel_default
