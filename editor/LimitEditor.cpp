#include "editor/LimitEditor.h"

#include "engine/LimitProcessor.h"
#include "kit/LookAndFeel.h"
#include "kit/Theme.h"

LimitEditor::LimitEditor (LimitProcessor& limitProcessor)
    : ScaledEditor (limitProcessor)
{
    // The limiter accents replace the kit defaults for the rest of the process: nothing restores
    // them, so later editors and every kit painter see the same pair.
    auto& accents = zel::getAccentColours();
    accents.accent1 = juce::Colour (0xFFFF3D6E);
    accents.accent2 = juce::Colour (0xFF7A5CFF);
    zel::applyThemeColours (kitLookAndFeel);

    auto onThemeChanged = [this]
    {
        zel::applyThemeColours (kitLookAndFeel);
        sendLookAndFeelChange();
        repaint();

        if (contentComponent != nullptr)
            zel::repaintRecursively (*contentComponent);
    };

    content = std::make_unique<LimitContent> (limitProcessor, std::move (onThemeChanged));

    // Starts the timer, so the first tick finds the content complete.
    setContent (content.get());
}

LimitEditor::~LimitEditor()
{
    // The tick reaches the content without a check, so the timer stops before the content goes.
    stopTimer();

    // A resize made less than 30 ticks ago is still remembered.
    if (widthSavePending)
        saveWindowWidth();

    if (contentComponent != nullptr)
    {
        removeChildComponent (contentComponent);
        contentComponent = nullptr;
    }

    content.reset();
}

void LimitEditor::tick()
{
    content->tick();
}
