/*
 * Shared base for the preset-menu tests: a temporary home and a LimitProcessor, helpers that
 * flatten a built juce::PopupMenu into plain entries, and choose, which sends a menu id through
 * handlePresetMenuResult with a callback that counts onChanged calls. SetUp arranges for X errors
 * to be ignored. TearDown exits every modal component and dispatches messages until the manager
 * counts none, so no dialog is still open when the fixture's members are destroyed.
 */
#pragma once

#include <gtest/gtest.h>

#include "engine/LimitProcessor.h"
#include "engine/ui/PresetMenu.h"
#include "support/MessageDispatch.h"
#include "support/TempHome.h"
#include "support/XErrorsIgnored.h"

#include <functional>
#include <vector>

struct MenuEntry
{
    int id;
    juce::String text;
    bool isHeader, isSeparator, isTicked, isEnabled;
};

inline std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;

    /* The iterator visits items in menu order, headers and separators included, so vector indexes
       match menu positions. */
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.itemID, item.text, item.isSectionHeader, item.isSeparator, item.isTicked, item.isEnabled });
    }

    return entries;
}

inline juce::StringArray tickedTexts (const juce::PopupMenu& menu)
{
    juce::StringArray ticked;
    for (const auto& e : entriesOf (menu))
        if (e.isTicked)
            ticked.add (juce::String (e.id) + " " + e.text);
    return ticked;
}

/** A processor with a temporary home, the preset bank's menu and dialog over it, and a counter
    of onChanged calls. Closes any dialog left open. Each test file derives its own fixture. */
class PresetMenuFixture : public ::testing::Test
{
protected:
    void SetUp() override { ignoreXErrorsLikeJuceApplications(); }

    void TearDown() override
    {
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
        dispatchUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    }

    ScopedTempHome home;
    LimitProcessor processor;
    FactoryPresetBank& bank = processor.presetBank;
    int changes = 0;
    std::function<void()> countChanges = [this] { ++changes; };

    juce::File presetsFolder() const { return home.documents().getChildFile ("KELDA-AUDIO/RIR-EVARE/Presets"); }

    juce::File writePreset (const juce::String& name, float thresholdDb)
    {
        presetsFolder().createDirectory();
        auto file = presetsFolder().getChildFile (name + ".zelp");
        /* juce::String (float) prints the threshold, so the v text is whatever that conversion
           gives. */
        file.replaceWithText ("<ZELPRESET><P id=\"threshold\" v=\"" + juce::String (thresholdDb) + "\"/></ZELPRESET>");
        return file;
    }

    float rawValue (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }

    /* The files must come from the same buildPresetMenu call as the id, since ids from 1000 index
       into that list. */
    void choose (int id, const juce::Array<juce::File>& files, juce::Component* target = nullptr)
    {
        handlePresetMenuResult (id, bank, files, target, countChanges);
    }

    static juce::AlertWindow* openDialog()
    {
        /* Null when nothing is modal or the modal component is not an AlertWindow. */
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    /** Presses a key the way the windowing system delivers it to the dialog's window. */
    static void pressKey (juce::Component& window, int keyCode)
    {
        /* An ASSERT in a void helper ends only this helper, not the calling test. */
        ASSERT_NE (window.getPeer(), nullptr);
        window.getPeer()->handleKeyPress (juce::KeyPress (keyCode));
    }
};
