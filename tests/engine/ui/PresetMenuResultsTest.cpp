/*
 * Drives the preset menu's result handler and the shown popup menu with ids and key presses,
 * checking which choices load a preset, which leave the bank alone and when the onChanged callback
 * runs. Results go either straight through handlePresetMenuResult or through showPresetMenu plus
 * dispatched messages, and the fixture's change counter records every onChanged call.
 */
#include "PresetMenuFixture.h"

#include "support/ChildProcesses.h"
#include "support/FakeOpener.h"
#include "support/ScopedEnvironmentVariable.h"

namespace
{
class PresetMenuResults : public PresetMenuFixture {};

TEST_F (PresetMenuResults, FactoryChoiceAppliesThePresetThenCallsOnChangedOnce)
{
    bank.currentPresetName = "Before";
    // Id 7 is factoryPresets[6], "Loud Club"; the check inside the callback shows the name has
    // already changed when onChanged runs.
    handlePresetMenuResult (7, bank, {}, nullptr, [this]
    {
        ++changes;
        EXPECT_EQ (bank.currentPresetName, juce::String ("Loud Club"));  // called after the preset is applied
    });
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (rawValue ("threshold"), -10.0f);
}

TEST_F (PresetMenuResults, UserChoiceLoadsTheListedFileThenCallsOnChangedOnce)
{
    writePreset ("First", -4.0f);
    writePreset ("Second", -8.0f);
    // User ids start at 1000 and follow the order of the returned files, so 1001 picks files[1],
    // here "Second" with threshold -8.
    const auto files = buildPresetMenu (bank).files;

    choose (1001, files);
    EXPECT_EQ (bank.currentPresetName, juce::String ("Second"));
    EXPECT_EQ (rawValue ("threshold"), -8.0f);
    EXPECT_EQ (changes, 1);
}

TEST_F (PresetMenuResults, FileGoneSinceTheMenuOpenedLoadsNothingButStillCallsOnChanged)
{
    writePreset ("Gone", -4.0f);
    const auto files = buildPresetMenu (bank).files;
    // The file list is kept after the file is deleted, as when a file vanishes while the menu is
    // open.
    files[0].deleteFile();
    bank.currentPresetName = "Before";

    choose (1000, files);
    choose (1001, files);  // no such entry
    EXPECT_EQ (bank.currentPresetName, juce::String ("Before"));
    EXPECT_EQ (rawValue ("threshold"), 0.0f);
    // Both ids fall in the user range, so each reports a change although nothing loaded: one for
    // the deleted file, one for an index past the list.
    EXPECT_EQ (changes, 2);
}

// One row of the id table: the chosen id and how many onChanged calls it must cause; no row may
// change the name or the threshold.
struct IdCase
{
    const char* name;
    int id;
    int changes;
};

class PresetMenuIdRanges : public PresetMenuFixture, public ::testing::WithParamInterface<IdCase> {};

TEST_P (PresetMenuIdRanges, OnlyPresetChoicesCallOnChanged)
{
    bank.currentPresetName = "Before";
    choose (GetParam().id, {});
    EXPECT_EQ (changes, GetParam().changes);
    EXPECT_EQ (bank.currentPresetName, juce::String ("Before"));
    EXPECT_EQ (rawValue ("threshold"), 0.0f);
}

// Ids 1–999 and 1000–4999 count as preset choices and report a change even with no preset or file
// behind them, as 11, 999 and 4999 show; 0, -1, 5002 and 100000 do nothing.
INSTANTIATE_TEST_SUITE_P (Table, PresetMenuIdRanges, ::testing::Values (
    IdCase { "dismissed",              0,     0 },
    IdCase { "negative",              -1,     0 },
    IdCase { "factoryBeyondTheTable",  11,    1 },
    IdCase { "lastFactoryId",          999,   1 },
    IdCase { "lastUserIdWithoutFile",  4999,  1 },
    IdCase { "pastTheCommands",        5002,  0 },
    IdCase { "farAway",                100000,0 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (PresetMenuResults, OpenPresetsFolderRunsXdgOpenWithThePathAsOneArgumentNoShellAndNoZombie)
{
    // A documents path that a shell would take apart: quotes, blanks and a command substitution.
    const auto trickyHome = home.home().getChildFile ("it's $(touch pwned) \"here\"");
    ASSERT_TRUE (trickyHome.createDirectory());
    ScopedEnvironmentVariable homeVariable ("HOME", trickyHome.getFullPathName());

    // A stand-in xdg-open first on the PATH records its arguments.
    FakeOpener opener (home.home());

    const auto expectedFolder = trickyHome.getChildFile ("Documents/KELDA-AUDIO/RIR-EVARE/Presets");
    EXPECT_FALSE (expectedFolder.exists());

    // 5001 is the Open presets folder command; it creates the folder under the overridden HOME
    // before opening it and reports no change.
    choose (5001, {});

    EXPECT_TRUE (expectedFolder.isDirectory());
    ASSERT_TRUE (dispatchUntil ([&] { return opener.record.existsAsFile(); }));
    const auto lines = opener.recordedLines();
    ASSERT_EQ (lines.size(), 3);
    // The record must hold 1 and then the full path unsplit, showing the path arrived as a single
    // argument.
    EXPECT_EQ (lines[0], juce::String ("1"));
    EXPECT_EQ (lines[1], expectedFolder.getFullPathName());
    EXPECT_EQ (changes, 0);

    // Once the opener has ended, nothing of it is left for this process to reap.
    ASSERT_TRUE (opener.waitUntilEnded());
    // A child that ended but was never waited for would be listed here as defunct.
    EXPECT_TRUE (defunctChildren().isEmpty()) << "defunct children: " << defunctChildren().joinIntoString (" ");

    // These look for the file that the command substitution in the folder name would create had a
    // shell run it.
    EXPECT_TRUE (home.home().findChildFiles (juce::File::findFiles, true, "pwned").isEmpty());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

// ---------------------------------------------------------------------------------------------
// The shown menu

TEST_F (PresetMenuResults, ShownMenuChoiceByKeyboardReachesTheHandler)
{
    juce::Component target;
    target.setBounds (100, 100, 200, 40);
    target.addToDesktop (0);
    target.setVisible (true);

    const auto desktopWindowsBefore = juce::Desktop::getInstance().getNumComponents();
    showPresetMenu (bank, &target, countChanges);

    // The popup opens asynchronously as a new desktop window, so the last component added after
    // the target is taken as the menu.
    juce::Component* menuWindow = nullptr;
    ASSERT_TRUE (dispatchUntil ([&]
    {
        auto& desktop = juce::Desktop::getInstance();
        if (desktop.getNumComponents() > desktopWindowsBefore)
            menuWindow = desktop.getComponent (desktop.getNumComponents() - 1);
        return menuWindow != nullptr && menuWindow->isShowing();
    }));

    // The first item below the "FACTORY" header is "Default", the second "Record Safe".
    pressKey (*menuWindow, juce::KeyPress::downKey);
    pressKey (*menuWindow, juce::KeyPress::downKey);
    pressKey (*menuWindow, juce::KeyPress::returnKey);

    // Record Safe is factory id 2; the choice reaches the handler through queued messages, hence
    // the wait.
    ASSERT_TRUE (dispatchUntil ([this] { return changes > 0; }));
    EXPECT_EQ (bank.currentPresetName, juce::String ("Record Safe"));
    EXPECT_EQ (changes, 1);
}

TEST_F (PresetMenuResults, DismissedMenuDoesNothing)
{
    juce::Component target;
    target.setBounds (100, 100, 200, 40);
    target.addToDesktop (0);
    target.setVisible (true);
    bank.currentPresetName = "Before";

    showPresetMenu (bank, &target, countChanges);
    // dismissAllActiveMenus returns true only when there was a menu to dismiss, so this waits for
    // the menu to appear and then closes it.
    ASSERT_TRUE (dispatchUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }));

    // Extra dispatches give any late menu callback the chance to run before the checks.
    for (int i = 0; i < 50; ++i)
        juce::dispatchNextMessageOnSystemQueue (true);

    EXPECT_EQ (bank.currentPresetName, juce::String ("Before"));
    EXPECT_EQ (changes, 0);
}
} // namespace
