/*
 * Tests the limiter editor that the processor creates: its design size, the timer that feeds
 * meters into the content, and how the window width is remembered. The width is kept in a file
 * under the temporary home's kit settings folder, written on close only while a resize is still
 * pending and read back when the next editor opens. The last tests check that the accent colours
 * outlive the editor and that toggling the theme twice restores the look-and-feel colours. The
 * toggle leaves parameters, meters, history and the content object untouched.
 */
#include "editor/LimitEditor.h"
#include "engine/LimitProcessor.h"
#include "engine/ParameterIds.h"
#include "kit/Theme.h"
#include "support/MouseEvents.h"
#include "support/TempHome.h"
#include "support/ThemeRestore.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
juce::File windowFile (const ScopedTempHome& home)
{
    return home.kitSettingsFolder().getChildFile ("window_RIR-EVARE.txt");
}

// createEditor hands back a raw pointer. Ownership moves from a generic editor pointer to a typed
// one, released first so only one owner ever deletes it.
std::unique_ptr<LimitEditor> openEditor (LimitProcessor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* limitEditor = dynamic_cast<LimitEditor*> (editor.get());
    EXPECT_NE (limitEditor, nullptr);
    editor.release();
    return std::unique_ptr<LimitEditor> (limitEditor);
}

TEST (LimitEditor, CreateEditorBuildsTheLimiterEditorAtTheDesignSize)
{
    ScopedTempHome home;
    LimitProcessor processor;
    auto editor = openEditor (processor);
    EXPECT_EQ (editor->getWidth(), 1100);
    EXPECT_EQ (editor->getHeight(), 700);
    EXPECT_EQ (editor->getContent().getParentComponent(), editor.get());
    EXPECT_TRUE (editor->isTimerRunning());
}

TEST (LimitEditor, TimerTickRunsTheMeterUpdate)
{
    ScopedTempHome home;
    LimitProcessor processor;
    auto editor = openEditor (processor);
    processor.engine.meters.maxGainReductionDb = 4.0f;
    // One tick copies the engine's maximum gain reduction into the content and writes one history
    // slot, moving writeIndex from 0 to 1.
    editor->timerCallback();
    EXPECT_FLOAT_EQ (editor->getContent().gainReductionDb, 4.0f);
    EXPECT_EQ (editor->getContent().history.writeIndex, 1);
}

TEST (LimitEditor, ClosingSoonAfterAResizeWritesTheWidth)
{
    ScopedTempHome home;
    LimitProcessor processor;
    auto editor = openEditor (processor);
    // 764 keeps the 1100:700 ratio at width 1200. Twenty-nine ticks are too few for the pending
    // width to be saved, so only destroying the editor writes it.
    editor->setSize (1200, 764);
    for (int i = 0; i < 29; ++i)
        editor->timerCallback();
    EXPECT_FALSE (windowFile (home).exists());
    editor.reset();
    EXPECT_EQ (windowFile (home).loadFileAsString(), "1200");
}

TEST (LimitEditor, ClosingWithNothingPendingWritesNothing)
{
    ScopedTempHome home;
    LimitProcessor processor;
    // Without a resize nothing is pending, so closing leaves no file behind.
    openEditor (processor).reset();
    EXPECT_FALSE (windowFile (home).exists());
}

TEST (LimitEditor, RestoresTheRememberedWidth)
{
    ScopedTempHome home;
    windowFile (home).getParentDirectory().createDirectory();
    // A remembered width of 900 gives height 573 (900 x 700 / 1100 is about 572.7). The content
    // itself keeps its 1100 x 700 design bounds.
    windowFile (home).replaceWithText ("900");
    LimitProcessor processor;
    auto editor = openEditor (processor);
    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_EQ (editor->getHeight(), 573);
    EXPECT_EQ (editor->getContent().getBounds(), juce::Rectangle<int> (0, 0, 1100, 700));
}

TEST (LimitEditor, AccentsStayTheLimitersAfterTheEditorIsDeleted)
{
    ScopedTempHome home;
    LimitProcessor processor;
    auto editor = openEditor (processor);
    // The look-and-feel's accent-derived colours were re-applied after the accents changed.
    EXPECT_EQ (editor->getLookAndFeel().findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0xFFFF3D6E));
    // After the editor is destroyed, the global accent colours still hold the limiter's values.
    editor.reset();
    EXPECT_EQ (zel::getAccentColours().accent1, juce::Colour (0xFFFF3D6E));
    EXPECT_EQ (zel::getAccentColours().accent2, juce::Colour (0xFF7A5CFF));
}

TEST (LimitEditor, ThemeToggledTwiceRestoresColoursAndResetsNothing)
{
    ScopedTempHome home;
    const ScopedThemeRestore theme;
    zel::isLightTheme = false;
    LimitProcessor processor;
    auto editor = openEditor (processor);
    auto& content = editor->getContent();

    // Parameter, meter and history state are seeded before toggling so the checks below can show
    // that nothing was reset.
    processor.apvts.getParameter (ParameterIds::threshold)->setValueNotifyingHost (0.25f);
    processor.engine.meters.maxGainReductionDb = 5.0f;
    processor.engine.meters.outputPeak = 0.6f;
    editor->timerCallback();

    const auto background = editor->getLookAndFeel().findColour (juce::PopupMenu::backgroundColourId);
    auto& toggle = content.header.themeToggle;

    toggle.mouseUp (mouse::eventAt (toggle, { 10.0f, 10.0f }));
    EXPECT_TRUE (zel::isLightTheme.load());
    EXPECT_NE (editor->getLookAndFeel().findColour (juce::PopupMenu::backgroundColourId), background);

    toggle.mouseUp (mouse::eventAt (toggle, { 10.0f, 10.0f }));
    EXPECT_FALSE (zel::isLightTheme.load());
    EXPECT_EQ (editor->getLookAndFeel().findColour (juce::PopupMenu::backgroundColourId), background);

    EXPECT_FLOAT_EQ (content.thresholdFader.getValue(), 0.25f);
    EXPECT_FLOAT_EQ (content.gainReductionDb, 5.0f);
    EXPECT_FLOAT_EQ (content.maxOutPeak, 0.6f);
    EXPECT_EQ (content.history.writeIndex, 1);
    EXPECT_FLOAT_EQ (content.history.gainReduction[0], 5.0f);
    EXPECT_EQ (editor->getWidth(), 1100);
    // The same content object is still in place, so the toggle restyles the existing content
    // rather than rebuilding it.
    EXPECT_EQ (&editor->getContent(), &content);
}
} // namespace
