/*
 * Tests the preset menu on Linux: the items buildPresetMenu lists, what handlePresetMenuResult
 * does for each id range, the Save preset dialog and its savePresetFromDialog callback, and the
 * popup shown by showPresetMenu. A fixture gives each test a temporary home, a LimitProcessor
 * whose presetBank is the bank under test, and a counter fed by the onChanged callback. Because no
 * JUCE application loop runs, tests that wait for menus, dialogs or child processes pump messages
 * through dispatchUntil, and TearDown closes any modal dialog a test left open.
 */
#include <gtest/gtest.h>

#include "engine/LimitProcessor.h"
#include "engine/ui/PresetMenu.h"
#include "support/TempHome.h"
#include "support/UnprivilegedFileAccess.h"
#include "XErrorsIgnored.h"

#include <sys/stat.h>

#include <cstdlib>
#include <functional>

// One step of JUCE's own message loop (defined by juce_events on Linux). The test binary is not
// a JUCEApplication and JUCE's modal loops are disabled, so tests that wait for asynchronous
// menu and dialog callbacks dispatch the pending messages themselves.
namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace
{
/** Dispatches messages until the condition holds or ten seconds have passed. */
bool dispatchUntil (const std::function<bool()>& condition)
{
    // The condition is checked before every dispatch, so a condition that already holds returns
    // true at once without dispatching anything.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        // When no message was waiting the loop sleeps 2 ms rather than spinning until the
        // deadline.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
    }

    return true;
}

/** Sets an environment variable for the lifetime of the object. */
struct ScopedEnvironmentVariable
{
    // Only the pointer name is kept, so it must outlive the object, as the string literals used
    // here do. The old value is copied into a juce::String because the pointer getenv returns can
    // be invalidated by the setenv that follows.
    ScopedEnvironmentVariable (const char* nameToSet, const juce::String& value) : name (nameToSet)
    {
        if (const char* old = std::getenv (name)) { hadValue = true; previous = old; }
        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironmentVariable()
    {
        // A variable that was unset before is unset again rather than left set to an empty string.
        if (hadValue) ::setenv (name, previous.toRawUTF8(), 1); else ::unsetenv (name);
    }

    const char* name;
    juce::String previous;
    bool hadValue = false;
};

// One flattened menu item with the flags the tests check; headers and separators are entries too,
// so indices count them.
struct MenuEntry
{
    int id;
    juce::String text;
    bool isHeader, isSeparator, isTicked, isEnabled;
};

std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;

    // The iterator walks the top-level items in order, so positions in the vector match positions
    // in the menu.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.itemID, item.text, item.isSectionHeader, item.isSeparator, item.isTicked, item.isEnabled });
    }

    return entries;
}

juce::StringArray tickedTexts (const juce::PopupMenu& menu)
{
    juce::StringArray ticked;
    for (const auto& e : entriesOf (menu))
        if (e.isTicked)
            ticked.add (juce::String (e.id) + " " + e.text);
    return ticked;
}

class PresetMenuTest : public ::testing::Test
{
protected:
    void SetUp() override { ignoreXErrorsLikeJuceApplications(); }

    // Exits every modal component a test left open, such as the Save preset dialog, then pumps
    // messages until the manager holds none, so the next test starts without a dialog.
    void TearDown() override
    {
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
        dispatchUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    }

    // Declared before processor, so the temporary home exists while the processor is built and is
    // torn down after it.
    ScopedTempHome home;
    LimitProcessor processor;
    // Refers into processor, which is declared first and so is constructed before this reference
    // is bound.
    FactoryPresetBank& bank = processor.presetBank;
    int changes = 0;
    // Counts onChanged calls; tests compare it with how many changes a step must report.
    std::function<void()> countChanges = [this] { ++changes; };

    // The user presets folder under the temporary home's documents folder, where the menu lists
    // files and the dialog saves.
    juce::File presetsFolder() const { return home.documents().getChildFile ("KELDA-AUDIO/RIR-EVARE/Presets"); }

    juce::File writePreset (const juce::String& name, float thresholdDb)
    {
        presetsFolder().createDirectory();
        auto file = presetsFolder().getChildFile (name + ".zelp");
        // A minimal preset holding only the threshold parameter, enough to tell after a load which
        // file was applied.
        file.replaceWithText ("<ZELPRESET><P id=\"threshold\" v=\"" + juce::String (thresholdDb) + "\"/></ZELPRESET>");
        return file;
    }

    // Reads the parameter's current raw value; 0 is what the tests see before any preset is
    // loaded.
    float rawValue (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }

    void choose (int id, const juce::Array<juce::File>& files, juce::Component* target = nullptr)
    {
        handlePresetMenuResult (id, bank, files, target, countChanges);
    }

    static juce::AlertWindow* openDialog()
    {
        // Null when nothing is modal or the modal component is not an AlertWindow.
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    /** Presses a key the way the windowing system delivers it to the dialog's window. */
    static void pressKey (juce::Component& window, int keyCode)
    {
        // A fatal assertion returns from this helper only, so a missing peer fails the test but
        // does not stop the caller.
        ASSERT_NE (window.getPeer(), nullptr);
        // Going through the peer makes the key arrive as a window key event, reaching focus
        // handling and registered shortcuts.
        window.getPeer()->handleKeyPress (juce::KeyPress (keyCode));
    }
};

// ---------------------------------------------------------------------------------------------
// The menu's items

TEST_F (PresetMenuTest, WithoutUserFilesHoldsFactoryPresetsSeparatorAndCommands)
{
    const auto built = buildPresetMenu (bank);
    const auto entries = entriesOf (built.menu);
    EXPECT_TRUE (built.files.isEmpty());

    // Header, ten factory presets, separator and two commands: 1 + 10 + 1 + 2 = 14 entries.
    ASSERT_EQ (entries.size(), 14u);
    EXPECT_TRUE (entries[0].isHeader);
    EXPECT_EQ (entries[0].text, juce::String ("FACTORY"));

    for (int i = 0; i < 10; ++i)
    {
        const auto& e = entries[(size_t) i + 1];
        // Factory ids are positions in factoryPresets plus one, so id 1 is factoryPresets[0].
        EXPECT_EQ (e.id, i + 1);
        EXPECT_EQ (e.text, bank.factoryPresets[(size_t) i].name);
        EXPECT_TRUE (e.isEnabled);
        EXPECT_EQ (e.isTicked, i == 0) << e.text;  // "Default" is current
    }

    EXPECT_TRUE (entries[11].isSeparator);
    // The two commands sit at fixed ids 5000 and 5001, above every preset id.
    EXPECT_EQ (entries[12].id, 5000);
    EXPECT_EQ (entries[12].text, juce::String ("Save preset..."));
    EXPECT_EQ (entries[13].id, 5001);
    EXPECT_EQ (entries[13].text, juce::String ("Open presets folder"));
    EXPECT_FALSE (entries[12].isTicked || entries[13].isTicked);
    EXPECT_TRUE (entries[12].isEnabled && entries[13].isEnabled);
}

TEST_F (PresetMenuTest, UserFilesFollowUnderMyPresetsInListingOrder)
{
    writePreset ("b late", -1.0f);
    writePreset ("A early", -2.0f);

    const auto built = buildPresetMenu (bank);
    const auto entries = entriesOf (built.menu);
    // Two files add a MY PRESETS header and two items to the 14 entries, giving 17.
    ASSERT_EQ (entries.size(), 17u);
    ASSERT_EQ (built.files.size(), 2);

    EXPECT_TRUE (entries[11].isHeader);
    EXPECT_EQ (entries[11].text, juce::String ("MY PRESETS"));
    // User ids start at 1000 and follow built.files, so files[i] carries id 1000 + i.
    EXPECT_EQ (entries[12].id, 1000);
    EXPECT_EQ (entries[12].text, juce::String ("A early"));
    EXPECT_EQ (entries[13].id, 1001);
    EXPECT_EQ (entries[13].text, juce::String ("b late"));
    EXPECT_EQ (built.files[0].getFileName(), juce::String ("A early.zelp"));
    EXPECT_TRUE (entries[14].isSeparator);
    EXPECT_EQ (entries[15].id, 5000);
}

struct TickCase
{
    const char* name;
    const char* current;
    const char* ticked;  // "id text" entries joined by "|"
};

class PresetMenuTicks : public PresetMenuTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P (PresetMenuTicks, FollowTheCurrentNameExactly)
{
    // In listing order "Loud Club" comes before "My preset", so they get ids 1000 and 1001.
    writePreset ("My preset", -3.0f);
    writePreset ("Loud Club", -3.0f);
    bank.currentPresetName = GetParam().current;

    EXPECT_EQ (tickedTexts (buildPresetMenu (bank).menu).joinIntoString ("|"), juce::String (GetParam().ticked));
}

// Ticks compare the whole name including case: a factory preset and a user file of the same name
// are both ticked, while a name differing only in case, or an empty name, ticks nothing.
INSTANTIATE_TEST_SUITE_P (Table, PresetMenuTicks, ::testing::Values (
    TickCase { "userFileOnly",          "My preset",   "1001 My preset" },
    TickCase { "factoryAndSameNameFile","Loud Club",   "7 Loud Club|1000 Loud Club" },
    TickCase { "caseMustMatch",         "loud club",   "" },
    TickCase { "choiceTextIsNotAPreset","RECORD SAFE", "" },
    TickCase { "emptyName",             "",            "" }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (PresetMenuTest, ListsAtMost4000UserFilesSoEveryIdStaysAFile)
{
    presetsFolder().createDirectory();
    // Writes 4002 files, two more than the menu may list; %05d keeps listing order equal to number
    // order.
    for (int i = 0; i < 4002; ++i)
        presetsFolder().getChildFile (juce::String::formatted ("p%05d.zelp", i)).replaceWithText ("<ZELPRESET/>");

    const auto built = buildPresetMenu (bank);
    ASSERT_EQ (built.files.size(), 4000);
    // The 4000 listed files fill ids 1000 to 4999 and end at p03999, leaving p04000 and p04001 out
    // of the menu.
    EXPECT_EQ (built.files.getLast().getFileName(), juce::String ("p03999.zelp"));

    const auto entries = entriesOf (built.menu);
    const auto userItems = std::count_if (entries.begin(), entries.end(), [] (const MenuEntry& e) { return e.id >= 1000 && e.id < 5000; });
    EXPECT_EQ (userItems, 4000);
    EXPECT_EQ (std::count_if (entries.begin(), entries.end(), [] (const MenuEntry& e) { return e.id == 5000; }), 1);

    // Stepping still reaches the files past the menu's list.
    bank.currentPresetName = "p04000";
    // The step from p04000 lands on p04001, a file the menu does not list.
    bank.stepPreset (+1);
    EXPECT_EQ (bank.currentPresetName, juce::String ("p04001"));
}

// ---------------------------------------------------------------------------------------------
// What a choice does

TEST_F (PresetMenuTest, FactoryChoiceAppliesThePresetThenCallsOnChangedOnce)
{
    bank.currentPresetName = "Before";
    // Id 7 is factoryPresets[6]; the check inside the callback shows the name has already changed
    // when onChanged runs.
    handlePresetMenuResult (7, bank, {}, nullptr, [this]
    {
        ++changes;
        EXPECT_EQ (bank.currentPresetName, juce::String ("Loud Club"));  // called after the preset is applied
    });
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (rawValue ("threshold"), -10.0f);
}

TEST_F (PresetMenuTest, UserChoiceLoadsTheListedFileThenCallsOnChangedOnce)
{
    writePreset ("First", -4.0f);
    writePreset ("Second", -8.0f);
    // The files come from the same build a shown menu would use; 1001 is files[1], "Second",
    // threshold -8.
    const auto files = buildPresetMenu (bank).files;

    choose (1001, files);
    EXPECT_EQ (bank.currentPresetName, juce::String ("Second"));
    EXPECT_EQ (rawValue ("threshold"), -8.0f);
    EXPECT_EQ (changes, 1);
}

TEST_F (PresetMenuTest, FileGoneSinceTheMenuOpenedLoadsNothingButStillCallsOnChanged)
{
    writePreset ("Gone", -4.0f);
    const auto files = buildPresetMenu (bank).files;
    // The list is kept after the file is deleted, as when a file vanishes while the menu is open.
    files[0].deleteFile();
    bank.currentPresetName = "Before";

    choose (1000, files);
    choose (1001, files);  // no such entry
    EXPECT_EQ (bank.currentPresetName, juce::String ("Before"));
    EXPECT_EQ (rawValue ("threshold"), 0.0f);
    // Both calls land in the user id range, so each reports a change even though nothing was
    // loaded.
    EXPECT_EQ (changes, 2);
}

// One row: the chosen id and how many onChanged calls it must cause; no row may change the name or
// the threshold.
struct IdCase
{
    const char* name;
    int id;
    int changes;
};

class PresetMenuIdRanges : public PresetMenuTest, public ::testing::WithParamInterface<IdCase> {};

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

TEST_F (PresetMenuTest, OpenPresetsFolderRunsXdgOpenWithThePathAsOneArgumentAndNoShell)
{
    // A documents path that a shell would take apart: quotes, blanks and a command substitution.
    const auto trickyHome = home.home().getChildFile ("it's $(touch pwned) \"here\"");
    ASSERT_TRUE (trickyHome.createDirectory());
    // The presets folder is derived from HOME, so overriding it puts the quotes, blanks and $( )
    // into the path handed to the opener.
    ScopedEnvironmentVariable homeVariable ("HOME", trickyHome.getFullPathName());

    // A stand-in xdg-open first on the PATH records its arguments.
    const auto bin = home.home().getChildFile ("bin");
    const auto record = home.home().getChildFile ("xdg-open-arguments.txt");
    bin.createDirectory();
    const auto fake = bin.getChildFile ("xdg-open");
    // The script writes the argument count and the first argument to a .part file and renames it,
    // so the record appears whole and dispatchUntil never reads it half written; plain "\n"
    // endings with no Unicode header keep the #! line usable.
    fake.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + record.getFullPathName() + ".part'\n"
                          "mv '" + record.getFullPathName() + ".part' '" + record.getFullPathName() + "'\n",
                          false, false, "\n");
    ASSERT_TRUE (fake.setExecutePermission (true));
    // Prepending bin makes this script the first xdg-open found on PATH.
    ScopedEnvironmentVariable path ("PATH", bin.getFullPathName() + ":" + juce::String (std::getenv ("PATH")));

    const auto expectedFolder = trickyHome.getChildFile ("Documents/KELDA-AUDIO/RIR-EVARE/Presets");
    EXPECT_FALSE (expectedFolder.exists());

    // 5001 is Open presets folder; the folder does not exist yet, so the command must create it.
    choose (5001, {});

    EXPECT_TRUE (expectedFolder.isDirectory());
    // The opener runs as a separate process, so the test waits for its record to appear.
    ASSERT_TRUE (dispatchUntil ([&] { return record.existsAsFile(); }));
    // Exactly one argument equal to the full path shows that nothing split or expanded it.
    EXPECT_EQ (record.loadFileAsString(), "1\n" + expectedFolder.getFullPathName() + "\n");
    // Opening the folder reports no change.
    EXPECT_EQ (changes, 0);

    // These look for the file that the command substitution in the folder name would create had a
    // shell run it.
    EXPECT_TRUE (home.home().findChildFiles (juce::File::findFiles, true, "pwned").isEmpty());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

// ---------------------------------------------------------------------------------------------
// The Save-preset dialog

TEST_F (PresetMenuTest, SaveChoiceOpensTheDialogWithItsTextsAndCallsNothingYet)
{
    // 5000 is Save preset...; the dialog is already modal when choose returns, and nothing is
    // reported until it closes.
    choose (5000, {});

    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (dialog->getName(), juce::String ("Save preset"));
    // With the current preset still "Default" the name field starts as "My preset".
    EXPECT_EQ (dialog->getTextEditorContents ("name"), juce::String ("My preset"));
    EXPECT_EQ (dialog->getNumButtons(), 2);
    EXPECT_TRUE (dialog->isOnDesktop());

    juce::StringArray buttons;
    for (auto* child : dialog->getChildren())
    {
        // Each button's text is tagged with the keys it is registered for, so the join shows which
        // key saves and which cancels.
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.add (button->getButtonText()
                         + (button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)) ? " return" : "")
                         + (button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)) ? " escape" : ""));
    }

    EXPECT_EQ (buttons.joinIntoString ("|"), juce::String ("SAVE return|CANCEL escape"));
    EXPECT_EQ (dialog->getDescription(), juce::String ("Save preset. Name for your preset:"));  // JUCE joins title and message
    // Compared by address: the dialog must use the default LookAndFeel object itself.
    EXPECT_EQ (&dialog->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
}

TEST_F (PresetMenuTest, DialogStartsWithTheCurrentNameUnlessItIsDefault)
{
    // Program 6 is factoryPresets[6], "Loud Club", the name the field then starts with.
    processor.setCurrentProgram (6);
    choose (5000, {});
    ASSERT_NE (openDialog(), nullptr);
    EXPECT_EQ (openDialog()->getTextEditorContents ("name"), juce::String ("Loud Club"));
}

TEST_F (PresetMenuTest, ReturnKeySavesThenCallsOnChangedOnce)
{
    processor.setCurrentProgram (6);
    choose (5000, {});
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    // Leading and trailing blanks and the slash are dropped on save, giving NightSet.
    dialog->getTextEditor ("name")->setText ("  Night/Set  ");

    pressKey (*dialog, juce::KeyPress::returnKey);
    // The dialog's callback runs once the modal state has ended, so messages are pumped until no
    // modal component is left.
    ASSERT_TRUE (dispatchUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));

    EXPECT_TRUE (presetsFolder().getChildFile ("NightSet.zelp").existsAsFile());
    EXPECT_EQ (bank.currentPresetName, juce::String ("NightSet"));
    EXPECT_EQ (changes, 1);
}

TEST_F (PresetMenuTest, EscapeKeyCancelsAndWritesNothing)
{
    choose (5000, {});
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);

    pressKey (*dialog, juce::KeyPress::escapeKey);
    ASSERT_TRUE (dispatchUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));

    // No user preset file was written and the bank keeps "Default".
    EXPECT_TRUE (FactoryPresetBank::findUserPresets().isEmpty());
    EXPECT_EQ (bank.currentPresetName, juce::String ("Default"));
    EXPECT_EQ (changes, 0);
}

// The dialog's callback body on a real dialog holding the typed text: only a save that wrote the
// file reports a change.
struct DialogResultCase
{
    const char* name;
    int result;
    const char* typed;
    const char* savedFile;  // nullptr: nothing is saved
};

class DialogResults : public PresetMenuTest, public ::testing::WithParamInterface<DialogResultCase> {};

TEST_P (DialogResults, CallOnChangedOnlyAfterASave)
{
    const auto& c = GetParam();
    // A dialog that is never shown holds the typed text, and the result code is passed in
    // directly: 1 stands for SAVE, 0 for CANCEL.
    juce::AlertWindow dialog ("Save preset", "Name for your preset:", juce::MessageBoxIconType::NoIcon);
    dialog.addTextEditor ("name", c.typed);

    savePresetFromDialog (c.result, bank, &dialog, countChanges);

    const auto files = FactoryPresetBank::findUserPresets();
    if (c.savedFile == nullptr)
    {
        EXPECT_TRUE (files.isEmpty());
        EXPECT_EQ (bank.currentPresetName, juce::String ("Default"));
        EXPECT_EQ (changes, 0);
        return;
    }
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFileName(), juce::String (c.savedFile));
    EXPECT_EQ (changes, 1);
}

INSTANTIATE_TEST_SUITE_P (Table, DialogResults, ::testing::Values (
    DialogResultCase { "saved",           1, " Club/Night? ", "ClubNight.zelp" },
    DialogResultCase { "cancelled",       0, "Cancelled",     nullptr },
    DialogResultCase { "nameCleanedAway", 1, "???",           nullptr }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (PresetMenuTest, DialogIntoAReadOnlyFolderCallsNothing)
{
    presetsFolder().createDirectory();
    // 0555 takes write permission from the folder; if chmod fails the test stops here.
    ASSERT_EQ (chmod (presetsFolder().getFullPathName().toRawUTF8(), 0555), 0);
    juce::AlertWindow dialog ("Save preset", "Name for your preset:", juce::MessageBoxIconType::NoIcon);
    dialog.addTextEditor ("name", "Kept");
    {
        ScopedUnprivilegedFileAccess unprivileged;
        // The save runs only inside this scope, with the folder still read-only.
        savePresetFromDialog (1, bank, &dialog, countChanges);
    }
    // Write permission is given back once the save attempt is over.
    chmod (presetsFolder().getFullPathName().toRawUTF8(), 0755);

    EXPECT_FALSE (presetsFolder().getChildFile ("Kept.zelp").exists());
    // A save that could not write must not be reported as a change.
    EXPECT_EQ (changes, 0);
}

// ---------------------------------------------------------------------------------------------
// The shown menu

TEST_F (PresetMenuTest, ShownMenuChoiceByKeyboardReachesTheHandler)
{
    juce::Component target;
    target.setBounds (100, 100, 200, 40);
    target.addToDesktop (0);
    target.setVisible (true);

    const auto desktopWindowsBefore = juce::Desktop::getInstance().getNumComponents();
    // The menu opens asynchronously as a new desktop window; the last component added after the
    // target is taken as the menu.
    showPresetMenu (bank, &target, countChanges);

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
    // Return picks the highlighted item, Record Safe, which is factory id 2.
    pressKey (*menuWindow, juce::KeyPress::returnKey);

    // The choice reaches the handler through queued messages, hence the wait.
    ASSERT_TRUE (dispatchUntil ([this] { return changes > 0; }));
    EXPECT_EQ (bank.currentPresetName, juce::String ("Record Safe"));
    EXPECT_EQ (changes, 1);
}

TEST_F (PresetMenuTest, DismissedMenuDoesNothing)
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

    // Extra dispatches let any late menu callback run before the checks.
    for (int i = 0; i < 50; ++i)
        juce::dispatchNextMessageOnSystemQueue (true);

    EXPECT_EQ (bank.currentPresetName, juce::String ("Before"));
    EXPECT_EQ (changes, 0);
}
} // namespace
