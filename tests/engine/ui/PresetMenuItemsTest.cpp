/*
 * Checks the menu that buildPresetMenu makes from the bank: a FACTORY header with the ten factory
 * presets under ids 1 to 10, a MY PRESETS section with user files from id 1000 when any exist,
 * then a separator and the commands Save (5000) and Open folder (5001). Ticks follow
 * currentPresetName exactly, the returned files line up with the file ids, and at most 4000 files
 * are listed.
 */
#include "PresetMenuFixture.h"

#include "support/RawNamedFile.h"

#include <algorithm>
#include <string>

namespace
{
class PresetMenuItems : public PresetMenuFixture {};

TEST_F (PresetMenuItems, WithoutUserFilesHoldsFactoryPresetsSeparatorAndCommands)
{
    const auto built = buildPresetMenu (bank);
    const auto entries = entriesOf (built.menu);
    EXPECT_TRUE (built.files.isEmpty());

    // 1 header, 10 factory items, 1 separator and 2 commands make 14 entries.
    ASSERT_EQ (entries.size(), 14u);
    EXPECT_TRUE (entries[0].isHeader);
    EXPECT_EQ (entries[0].text, juce::String ("FACTORY"));

    for (int i = 0; i < 10; ++i)
    {
        const auto& e = entries[(size_t) i + 1];
        EXPECT_EQ (e.id, i + 1);
        EXPECT_EQ (e.text, bank.factoryPresets[(size_t) i].name);
        EXPECT_TRUE (e.isEnabled);
        EXPECT_EQ (e.isTicked, i == 0) << e.text;  // "Default" is current
    }

    EXPECT_TRUE (entries[11].isSeparator);
    EXPECT_EQ (entries[12].id, 5000);
    EXPECT_EQ (entries[12].text, juce::String ("Save preset..."));
    EXPECT_EQ (entries[13].id, 5001);
    EXPECT_EQ (entries[13].text, juce::String ("Open presets folder"));
    EXPECT_FALSE (entries[12].isTicked || entries[13].isTicked);
    EXPECT_TRUE (entries[12].isEnabled && entries[13].isEnabled);
}

TEST_F (PresetMenuItems, UserFilesFollowUnderMyPresetsInListingOrder)
{
    writePreset ("b late", -1.0f);
    writePreset ("A early", -2.0f);

    const auto built = buildPresetMenu (bank);
    const auto entries = entriesOf (built.menu);
    // Files add a header and one item each: 14 + 1 + 2 = 17.
    ASSERT_EQ (entries.size(), 17u);
    ASSERT_EQ (built.files.size(), 2);

    EXPECT_TRUE (entries[11].isHeader);
    EXPECT_EQ (entries[11].text, juce::String ("MY PRESETS"));
    // Ids follow listing order, which ignores case, so A early comes before b late.
    EXPECT_EQ (entries[12].id, 1000);
    EXPECT_EQ (entries[12].text, juce::String ("A early"));
    EXPECT_EQ (entries[13].id, 1001);
    EXPECT_EQ (entries[13].text, juce::String ("b late"));
    EXPECT_EQ (built.files[0].getFileName(), juce::String ("A early.zelp"));
    EXPECT_TRUE (entries[14].isSeparator);
    EXPECT_EQ (entries[15].id, 5000);
}

TEST_F (PresetMenuItems, FileNamedInLatin1IsAnItemUnderItsNameAsTextAndTicksWhenLoaded)
{
    const ScopedRawNamedFile latin1 (presetsFolder(), "caf\xe9.zelp", "<ZELPRESET><P id=\"threshold\" v=\"-7\"/></ZELPRESET>");
    // The name's byte is not valid UTF-8; the item text is the name read as Latin-1, and the file
    // entry still reaches the file on disk.
    ASSERT_TRUE (latin1.isMade());

    const auto built = buildPresetMenu (bank);
    const auto entries = entriesOf (built.menu);
    ASSERT_EQ (built.files.size(), 1);
    // 14 entries, plus a header and one item, make 16.
    ASSERT_EQ (entries.size(), 16u);
    EXPECT_EQ (entries[12].id, 1000);
    EXPECT_EQ (entries[12].text, juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")));

    choose (1000, built.files);
    EXPECT_EQ (rawValue ("threshold"), -7.0f);
    // After the load, the current name equals the item text, so exactly that item is ticked.
    EXPECT_EQ (tickedTexts (buildPresetMenu (bank).menu), juce::StringArray (juce::String (juce::CharPointer_UTF8 ("1000 caf\xc3\xa9"))));
}

struct TickCase
{
    const char* name;
    const char* current;
    const char* ticked;  // "id text" entries joined by "|"
};

class PresetMenuTicks : public PresetMenuFixture, public ::testing::WithParamInterface<TickCase> {};

TEST_P (PresetMenuTicks, FollowTheCurrentNameExactly)
{
    // The two files sort as Loud Club (1000), then My preset (1001).
    writePreset ("My preset", -3.0f);
    writePreset ("Loud Club", -3.0f);
    bank.currentPresetName = GetParam().current;

    EXPECT_EQ (tickedTexts (buildPresetMenu (bank).menu).joinIntoString ("|"), juce::String (GetParam().ticked));
}

// A factory name that also names a file ticks both items; the match must be exact, case included,
// and an empty name ticks nothing.
INSTANTIATE_TEST_SUITE_P (Table, PresetMenuTicks, ::testing::Values (
    TickCase { "userFileOnly",          "My preset",   "1001 My preset" },
    TickCase { "factoryAndSameNameFile","Loud Club",   "7 Loud Club|1000 Loud Club" },
    TickCase { "caseMustMatch",         "loud club",   "" },
    TickCase { "choiceTextIsNotAPreset","RECORD SAFE", "" },
    TickCase { "emptyName",             "",            "" }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (PresetMenuItems, ListsAtMost4000UserFilesSoEveryIdStaysAFile)
{
    presetsFolder().createDirectory();
    // 4002 files, two more than the menu lists.
    for (int i = 0; i < 4002; ++i)
        presetsFolder().getChildFile (juce::String::formatted ("p%05d.zelp", i)).replaceWithText ("<ZELPRESET/>");

    const auto built = buildPresetMenu (bank);
    // Only the first 4000 in listing order are kept, so file ids run from 1000 to 4999 and never
    // reach Save's 5000.
    ASSERT_EQ (built.files.size(), 4000);
    EXPECT_EQ (built.files.getLast().getFileName(), juce::String ("p03999.zelp"));

    const auto entries = entriesOf (built.menu);
    const auto userItems = std::count_if (entries.begin(), entries.end(), [] (const MenuEntry& e) { return e.id >= 1000 && e.id < 5000; });
    EXPECT_EQ (userItems, 4000);
    EXPECT_EQ (std::count_if (entries.begin(), entries.end(), [] (const MenuEntry& e) { return e.id == 5000; }), 1);

    // Stepping still reaches the files past the menu's list.
    bank.currentPresetName = "p04000";
    // Stepping uses the full listing, so it moves from p04000, which has no menu item, to p04001.
    bank.stepPreset (+1);
    EXPECT_EQ (bank.currentPresetName, juce::String ("p04001"));
}
} // namespace
