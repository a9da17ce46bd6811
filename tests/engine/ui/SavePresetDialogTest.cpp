/*
 * Checks the Save preset dialog that id 5000 opens: its texts, buttons and key bindings, the name
 * it starts with, saving with Return and cancelling with Escape, and savePresetFromDialog called
 * directly on a dialog holding typed text. Only a save that writes a file may call onChanged; a
 * cancel, a name cleaned to nothing or a folder without write permission leave the counter at 0.
 */
#include "PresetMenuFixture.h"

#include "support/UnprivilegedFileAccess.h"

#include <sys/stat.h>

namespace
{
class SavePresetDialog : public PresetMenuFixture {};

TEST_F (SavePresetDialog, SaveChoiceOpensTheDialogWithItsTextsAndCallsNothingYet)
{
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
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.add (button->getButtonText()
                         + (button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)) ? " return" : "")
                         + (button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)) ? " escape" : ""));
    }

    EXPECT_EQ (buttons.joinIntoString ("|"), juce::String ("SAVE return|CANCEL escape"));
    EXPECT_EQ (dialog->getDescription(), juce::String ("Save preset. Name for your preset:"));  // JUCE joins title and message
    EXPECT_EQ (&dialog->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
}

TEST_F (SavePresetDialog, StartsWithTheCurrentNameUnlessItIsDefault)
{
    // Program 6 selects "Loud Club", the name the field then starts with.
    processor.setCurrentProgram (6);
    choose (5000, {});
    ASSERT_NE (openDialog(), nullptr);
    EXPECT_EQ (openDialog()->getTextEditorContents ("name"), juce::String ("Loud Club"));
}

TEST_F (SavePresetDialog, ReturnKeySavesThenCallsOnChangedOnce)
{
    processor.setCurrentProgram (6);
    choose (5000, {});
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    // Blanks around the name and the slash are dropped on save, giving NightSet.
    dialog->getTextEditor ("name")->setText ("  Night/Set  ");

    pressKey (*dialog, juce::KeyPress::returnKey);
    // The callback runs once the modal state has ended, so messages are pumped until no modal
    // component is left.
    ASSERT_TRUE (dispatchUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));

    EXPECT_TRUE (presetsFolder().getChildFile ("NightSet.zelp").existsAsFile());
    EXPECT_EQ (bank.currentPresetName, juce::String ("NightSet"));
    EXPECT_EQ (changes, 1);
}

TEST_F (SavePresetDialog, EscapeKeyCancelsAndWritesNothing)
{
    choose (5000, {});
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);

    pressKey (*dialog, juce::KeyPress::escapeKey);
    ASSERT_TRUE (dispatchUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));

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

class DialogResults : public PresetMenuFixture, public ::testing::WithParamInterface<DialogResultCase> {};

TEST_P (DialogResults, CallOnChangedOnlyAfterASave)
{
    const auto& c = GetParam();
    // A dialog that is never shown holds the typed text; the result code is passed directly, 1 for
    // SAVE and 0 for CANCEL.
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

TEST_F (SavePresetDialog, IntoAReadOnlyFolderCallsNothing)
{
    presetsFolder().createDirectory();
    // 0555 takes write permission from the folder; if chmod fails the test stops here.
    ASSERT_EQ (chmod (presetsFolder().getFullPathName().toRawUTF8(), 0555), 0);
    juce::AlertWindow dialog ("Save preset", "Name for your preset:", juce::MessageBoxIconType::NoIcon);
    dialog.addTextEditor ("name", "Kept");
    {
        ScopedUnprivilegedFileAccess unprivileged;
        savePresetFromDialog (1, bank, &dialog, countChanges);
    }
    // Write permission comes back only after the save attempt.
    chmod (presetsFolder().getFullPathName().toRawUTF8(), 0755);

    EXPECT_FALSE (presetsFolder().getChildFile ("Kept.zelp").exists());
    EXPECT_EQ (changes, 0);
}
} // namespace
