#include "UserPresetsFixture.h"

#include "support/CreatedNames.h"
#include "support/RawNamedFile.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
class UserPresetListing : public UserPresetsFixture
{
protected:
    /** The listed files' names as their bytes: a name that is not UTF-8 must come back unchanged. */
    static std::vector<std::string> rawNamesOf (const juce::Array<juce::File>& files)
    {
        std::vector<std::string> names;
        for (const auto& f : files)
        {
            const std::string path = f.getFullPathName().toRawUTF8();
            names.push_back (path.substr (path.rfind ('/') + 1));
        }
        return names;
    }
};

TEST_F (UserPresetListing, FolderIsCreatedUnderTheDocumentsFolder)
{
    EXPECT_FALSE (presetsFolder().exists());
    EXPECT_EQ (FactoryPresetBank::getPresetsFolder(), presetsFolder());
    EXPECT_TRUE (presetsFolder().isDirectory());
    EXPECT_TRUE (FactoryPresetBank::findUserPresets().isEmpty());
}

TEST_F (UserPresetListing, MatchesTheExtensionInAnyCaseAndSortsIgnoringCase)
{
    for (const auto* name : { "B.zelp", "a.zelp", "a-b.zelp", "a b.zelp", "Club.ZELP", ".hidden.zelp", "x.txt", "zelp", "y.zelp.bak" })
        writePreset (name, "<ZELPRESET/>");
    presetsFolder().getChildFile ("x.zelp").createDirectory();

    EXPECT_EQ (namesOf (FactoryPresetBank::findUserPresets()).joinIntoString ("|"),
               juce::String (".hidden.zelp|a b.zelp|a-b.zelp|a.zelp|B.zelp|Club.ZELP"));
}

TEST_F (UserPresetListing, NamesDifferingOnlyInCaseAreListedInAStableOrder)
{
    writePreset ("mix.zelp", "<ZELPRESET/>");
    writePreset ("Mix.zelp", "<ZELPRESET/>");
    writePreset ("MIX.zelp", "<ZELPRESET/>");
    EXPECT_EQ (namesOf (FactoryPresetBank::findUserPresets()).joinIntoString ("|"), juce::String ("MIX.zelp|Mix.zelp|mix.zelp"));
}

TEST_F (UserPresetListing, EntriesThatDoNotLoadAreStillListed)
{
    // Shown (and stepped past), not hidden: the user can see and remove them.
    writePreset ("A.zelp", "<ZELPRESET/>");
    writePreset ("B-broken.zelp", "this is not xml");
    ASSERT_EQ (::symlink ("nowhere.zelp", presetsFolder().getChildFile ("C-dangling.zelp").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::mkfifo (presetsFolder().getChildFile ("D-pipe.zelp").getFullPathName().toRawUTF8(), 0644), 0);

    EXPECT_EQ (namesOf (FactoryPresetBank::findUserPresets()).joinIntoString ("|"),
               juce::String ("A.zelp|B-broken.zelp|C-dangling.zelp|D-pipe.zelp"));
}

// A save cut short (the program killed between writing and renaming) leaves its temporary file:
// it must never be listed, so it never shows in the menu nor is stepped onto.
TEST_F (UserPresetListing, TemporaryFileLeftByAnInterruptedSaveIsNotListed)
{
    presetsFolder().createDirectory();
    juce::StringArray created;
    for (const auto* name : { "A", "Mix.ZELP" })
    {
        const auto during = namesCreatedDuring (presetsFolder(), [&] { ASSERT_TRUE (saveAs (name)); });
        ASSERT_EQ (during.size(), 1);
        created.add (during[0]);
    }

    // Put back what the interrupted saves would have left, half written.
    for (const auto& leftover : created)
        ASSERT_TRUE (presetsFolder().getChildFile (leftover).replaceWithText ("<ZELPRESET><P id=\"thres"));
    ASSERT_EQ (folderEntries().size(), 4) << folderEntries().joinIntoString ("|");

    EXPECT_EQ (namesOf (FactoryPresetBank::findUserPresets()).joinIntoString ("|"), juce::String ("A.zelp|Mix.ZELP.zelp"));
}

TEST_F (UserPresetListing, NamesThatAreNotUtf8AreListedWithTheirBytes)
{
    // Latin-1 names, as an older system writes them: "café", "à la carte" (0xE0 alone), and two
    // bytes that never start a UTF-8 character.
    const std::vector<std::string> rawNames { "caf\xe9.zelp", "\xe0 la carte.ZELP", "\x80\xff.zelp", "plain.zelp" };
    std::vector<std::unique_ptr<ScopedRawNamedFile>> files;
    for (const auto& name : { rawNames[0], rawNames[1], rawNames[2], rawNames[3], std::string ("caf\xe9.txt") })
    {
        files.push_back (std::make_unique<ScopedRawNamedFile> (presetsFolder(), name, "<ZELPRESET/>"));
        ASSERT_TRUE (files.back()->isMade());
    }

    const auto listed = FactoryPresetBank::findUserPresets();
    auto names = rawNamesOf (listed);
    std::sort (names.begin(), names.end());
    auto expected = rawNames;
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (names, expected);

    for (const auto& file : listed)
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName().toRawUTF8();
}

TEST_F (UserPresetListing, PresetNamesOfNamesThatAreNotUtf8AreValidText)
{
    struct NameCase { std::string fileName; const char* presetName; };
    const NameCase cases[] = {
        { "caf\xe9.zelp",       "caf\xc3\xa9" },            // Latin-1 é shown as é
        { "\xe0 la carte.ZELP", "\xc3\xa0 la carte" },
        { "Ca\xc3\xb1on.zelp",  "Ca\xc3\xb1on" },           // UTF-8 stays as it is
        { "\x80\xff.zelp",      "\xc2\x80\xc3\xbf" },
        { "Club.Night.zelp",    "Club.Night" },
        { ".zelp",              ".zelp" },
    };

    for (const auto& c : cases)
    {
        juce::String path;
        const auto raw = std::string (presetsFolder().getFullPathName().toRawUTF8()) + "/" + c.fileName;
        path.appendCharPointer (juce::CharPointer_UTF8 (const_cast<char*> (raw.data())), juce::CharPointer_UTF8 (const_cast<char*> (raw.data() + raw.size())));

        const auto name = FactoryPresetBank::presetNameOf (juce::File (path));
        EXPECT_EQ (std::string (name.toRawUTF8()), std::string (c.presetName)) << c.presetName;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (name.toRawUTF8(), (int) name.getNumBytesAsUTF8()));
    }
}
} // namespace
