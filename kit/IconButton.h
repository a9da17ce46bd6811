#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

namespace zel::zel_default
{
/** A rounded square showing one of three path-drawn icons; reports a release inside it through
    onClick (any mouse button). The owner sets its bounds (34 x 34 in the header). Message thread. */
class IconButton : public juce::Component
{
public:
    /** Icon numbers; any other number draws the right-pointing chevron. */
    enum Icon
    {
        previousIcon = 0,
        nextIcon = 1,
        gearIcon = 2
    };

    explicit IconButton (int iconToDraw);
    ~IconButton() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** Called for a release inside the button; an empty callback makes a click do nothing. */
    std::function<void()> onClick;

private:
    const int icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
} // namespace zel::zel_default
