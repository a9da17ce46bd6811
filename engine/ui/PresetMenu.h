#pragma once

#include "engine/FactoryPresetBank.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The preset menu's item ids: factory preset i is i + 1, listed user file i is 1000 + i. */
namespace PresetMenuIds
{
inline constexpr int firstFactoryPreset = 1;
inline constexpr int lastFactoryPreset = 999;
inline constexpr int firstUserPreset = 1000;
inline constexpr int lastUserPreset = 4999;
inline constexpr int savePreset = 5000;
inline constexpr int openPresetsFolder = 5001;

/** User items past this many would take the command ids, so the menu lists only the first ones
    in sorted order; stepping still reaches every file. */
inline constexpr int maxListedUserPresets = lastUserPreset - firstUserPreset + 1;
} // namespace PresetMenuIds

/** The preset menu as built at one moment, with the user preset files its items were built
    from: the ids of the user items index this list. */
struct PresetMenu
{
    juce::PopupMenu menu;
    juce::Array<juce::File> files;
};

/** "FACTORY" with the factory presets, "MY PRESETS" with the listed user files (only when there
    are any), a separator, "Save preset..." and "Open presets folder". An item is ticked when its
    name equals currentPresetName exactly. Reads the presets folder once. Message thread. */
PresetMenu buildPresetMenu (const FactoryPresetBank& bank);

/** Shows the menu of buildPresetMenu at the target component and returns at once; the choice
    arrives later through handlePresetMenuResult. The bank and the target must outlive the menu
    (the framework dismisses it with result 0 when the target goes). Message thread. */
void showPresetMenu (FactoryPresetBank& bank, juce::Component* target, std::function<void()> onChanged);

/** Carries out a menu choice: a factory preset or a user file (then onChanged, also when the
    file no longer loads), the Save-preset dialog, or opening the presets folder; 0 and unknown
    ids do nothing. files is the list the menu was built from. Message thread. */
void handlePresetMenuResult (int id, FactoryPresetBank& bank, const juce::Array<juce::File>& files,
                             juce::Component* target, const std::function<void()>& onChanged);

/** Opens the modal Save-preset dialog over the target: a text editor "name" holding the current
    preset name ("My preset" for "Default"), "SAVE" (return key) and "CANCEL" (escape key). Its
    callback runs savePresetFromDialog; the framework deletes the dialog after it. Returns the
    dialog, owned by the framework. Message thread. */
juce::AlertWindow* showSavePresetDialog (FactoryPresetBank& bank, juce::Component* target, std::function<void()> onChanged);

/** The body of the Save-preset dialog's modal callback: on result 1 saves the parameters as the
    preset named by the dialog's text editor "name" (FactoryPresetBank::saveUserPreset) and calls
    onChanged when set and the save succeeded. Any other result, an empty name or a failed write
    changes nothing. Message thread. */
void savePresetFromDialog (int result, FactoryPresetBank& bank, juce::AlertWindow* dialog,
                           const std::function<void()>& onChanged);

/** Opens a folder in the desktop's file browser by running xdg-open with the path as its own
    argument (platform::openWithDesktop): no shell ever reads the path and no defunct child is
    left behind. The outcome is not reported. Message thread. */
void openFolderInFileBrowser (const juce::File& folder);
