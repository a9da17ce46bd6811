/*
 * Drives the editor's gear menu through a real desktop window and checks that choosing its item
 * launches the opener with the site address as its only argument. Once the opener has exited, it
 * checks that the opener was reaped. The menu window is found as the newest desktop component, and
 * keyboard presses sent to its peer choose the item.
 */
#include "editor/LimitContent.h"
#include "engine/LimitProcessor.h"
#include "support/XErrorsIgnored.h"
#include "support/ChildProcesses.h"
#include "support/MessageDispatch.h"
#include "support/FakeOpener.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
// The gear menu's one item hands the maker's site to the desktop: the address as the opener's
// one argument, and no defunct child left behind once the opener has ended.
TEST (GearMenu, VisitOpensTheSiteAndLeavesNoDefunctChild)
{
    ignoreXErrorsLikeJuceApplications();
    ScopedTempHome home;
    FakeOpener opener (home.home());
    LimitProcessor processor;
    LimitContent content (processor, [] {});
    content.addToDesktop (0);
    content.setVisible (true);

    // Counted before the click, so the menu's window can be recognised as the component added
    // after it.
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    content.header.gearButton.onClick();

    juce::Component* menuWindow = nullptr;
    // Once the component count has grown, the last component is taken as the menu. The wait lasts
    // until that window is showing, because key presses go through its peer.
    ASSERT_TRUE (dispatchUntil ([&]
    {
        auto& desktop = juce::Desktop::getInstance();
        if (desktop.getNumComponents() > windowsBefore)
            menuWindow = desktop.getComponent (desktop.getNumComponents() - 1);
        return menuWindow != nullptr && menuWindow->isShowing();
    }));
    ASSERT_NE (menuWindow->getPeer(), nullptr);
    // Down highlights the menu's only item and Return triggers it, as a user choosing it from the
    // keyboard would.
    menuWindow->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    menuWindow->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

    ASSERT_TRUE (dispatchUntil ([&] { return opener.record.existsAsFile(); }));
    const auto lines = opener.recordedLines();
    // The first line is the argument count and the second is the argument itself.
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], juce::String ("1"));
    EXPECT_EQ (lines[1], juce::String ("https://vantir-audio.com"));

    // The defunct check only means something after the opener has exited, because a running child
    // is never defunct.
    ASSERT_TRUE (opener.waitUntilEnded());
    EXPECT_TRUE (defunctChildren().isEmpty()) << "defunct children: " << defunctChildren().joinIntoString (" ");
}
} // namespace
