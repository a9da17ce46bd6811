#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

namespace zel::zel_default
{
/** The header's preset box: the caption "PRESET", the current preset name (shortened with an
    ellipsis when it does not fit) and a down-arrow mark in a rounded box. Reports every mouse
    release it receives through onClick, wherever and with whichever button. Message thread. */
class PresetBox : public juce::Component
{
public:
    PresetBox();
    ~PresetBox() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** Sets the shown preset name and repaints, unless it equals the shown one (case-sensitive).
        The component's own name is left alone and no name-change notification is sent. */
    void setName (const juce::String& newName) override;

    void paint (juce::Graphics& g) override;

    /** The preset name the box shows. */
    const juce::String& getPresetName() const noexcept { return presetName; }

    /** Called on every mouse release; an empty callback makes a click do nothing. */
    std::function<void()> onClick;

private:
    juce::String presetName { "Default" };
    juce::String caption { "PRESET" };
    float captionWidth = 54.0f;  // room in pixels kept for the caption before the name begins

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
};
} // namespace zel::zel_default
