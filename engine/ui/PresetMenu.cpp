#include "engine/ui/PresetMenu.h"

#include "platform/SafeFiles.h"

PresetMenu buildPresetMenu (const FactoryPresetBank& bank)
{
    PresetMenu result;
    result.files = FactoryPresetBank::findUserPresets();

    if (result.files.size() > PresetMenuIds::maxListedUserPresets)
        result.files.removeRange (PresetMenuIds::maxListedUserPresets, result.files.size());

    auto& menu = result.menu;
    menu.addSectionHeader ("FACTORY");

    for (size_t i = 0; i < bank.factoryPresets.size(); ++i)
    {
        const auto& name = bank.factoryPresets[i].name;
        menu.addItem (PresetMenuIds::firstFactoryPreset + (int) i, name, true, name == bank.currentPresetName);
    }

    if (! result.files.isEmpty())
    {
        menu.addSectionHeader ("MY PRESETS");

        for (int i = 0; i < result.files.size(); ++i)
        {
            const auto name = FactoryPresetBank::presetNameOf (result.files.getReference (i));
            menu.addItem (PresetMenuIds::firstUserPreset + i, name, true, name == bank.currentPresetName);
        }
    }

    menu.addSeparator();
    menu.addItem (PresetMenuIds::savePreset, "Save preset...", true, false);
    menu.addItem (PresetMenuIds::openPresetsFolder, "Open presets folder", true, false);
    return result;
}

void showPresetMenu (FactoryPresetBank& bank, juce::Component* target, std::function<void()> onChanged)
{
    auto built = buildPresetMenu (bank);

    built.menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target),
                              [bankPointer = &bank, files = built.files, target, onChanged = std::move (onChanged)] (int id)
                              {
                                  handlePresetMenuResult (id, *bankPointer, files, target, onChanged);
                              });
}

void handlePresetMenuResult (int id, FactoryPresetBank& bank, const juce::Array<juce::File>& files,
                             juce::Component* target, const std::function<void()>& onChanged)
{
    if (id >= PresetMenuIds::firstFactoryPreset && id <= PresetMenuIds::lastFactoryPreset)
    {
        bank.applyFactoryPreset (id - PresetMenuIds::firstFactoryPreset);

        if (onChanged)
            onChanged();
    }
    else if (id >= PresetMenuIds::firstUserPreset && id <= PresetMenuIds::lastUserPreset)
    {
        // A file removed or broken since the menu opened does not load; the name shown is refreshed all the same.
        bank.loadPresetFile (files[id - PresetMenuIds::firstUserPreset]);

        if (onChanged)
            onChanged();
    }
    else if (id == PresetMenuIds::openPresetsFolder)
    {
        const auto folder = FactoryPresetBank::getPresetsFolder();

        if (folder.exists())
            openFolderInFileBrowser (folder);
    }
    else if (id == PresetMenuIds::savePreset)
    {
        showSavePresetDialog (bank, target, onChanged);
    }
}

juce::AlertWindow* showSavePresetDialog (FactoryPresetBank& bank, juce::Component* target, std::function<void()> onChanged)
{
    // No look-and-feel is set: the dialog is a desktop window drawn by the framework's default.
    auto* dialog = new juce::AlertWindow ("Save preset", "Name for your preset:", juce::MessageBoxIconType::NoIcon, target);
    dialog->addTextEditor ("name", bank.currentPresetName == "Default" ? juce::String ("My preset") : bank.currentPresetName, {}, false);
    dialog->addButton ("SAVE", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The callback runs before the framework deletes the dialog, so the text can still be read.
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create ([bankPointer = &bank, dialog, onChanged = std::move (onChanged)] (int result)
                                                                  {
                                                                      savePresetFromDialog (result, *bankPointer, dialog, onChanged);
                                                                  }),
                             true);
    return dialog;
}

void savePresetFromDialog (int result, FactoryPresetBank& bank, juce::AlertWindow* dialog,
                           const std::function<void()>& onChanged)
{
    if (result != 1 || dialog == nullptr)
        return;

    if (bank.saveUserPreset (dialog->getTextEditorContents ("name")) && onChanged)
        onChanged();
}

void openFolderInFileBrowser (const juce::File& folder)
{
    // Not File::startAsProcess: on Linux it builds a /bin/sh command line from the path, so a
    // quote or $(...) in the documents path would run as a command. Nor juce::ChildProcess,
    // which never reaps a child it no longer watches.
    platform::openWithDesktop (folder.getFullPathName());
}
