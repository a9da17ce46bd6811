/*
 * Tests the preset bank's user files. A ScopedTempHome gives each test a fresh documents folder, a
 * LimitProcessor supplies the parameters, and the fixture's helpers write .zelp text there and
 * read parameters back as plain values. moveEveryControl first sets a known state and name. A load
 * that touches the wrong parameter, or a refused load that touches anything, then shows as a
 * change, and state() compares the whole processor state as bytes. Most groups are table-driven,
 * one parameterized suite per behaviour, with each instance named after its case.
 */
#include <gtest/gtest.h>

#include "engine/LimitProcessor.h"
#include "support/TempHome.h"
#include "support/UnprivilegedFileAccess.h"


#include <functional>

namespace
{
// Every parameter the tests compare, in the order a saved file lists them; the loops below walk
// this array with the count 7.
const char* const parameterIds[] = { "threshold", "ceiling", "release", "autorel", "mode", "truepeak", "dither" };

/** A processor with a temporary home: the presets folder and its files live there. */
class UserPresets : public ::testing::Test
{
protected:
    // Declared before processor, so the temporary home is constructed first and destroyed last.
    ScopedTempHome home;
    LimitProcessor processor;
    // A reference into the processor, so bank calls act on the same state that rawValue and
    // state() read.
    FactoryPresetBank& bank = processor.presetBank;

    // Built independently of the bank, so tests can inspect the folder without calling
    // getPresetsFolder, which creates it.
    juce::File presetsFolder() const { return home.documents().getChildFile ("KELDA-AUDIO/RIR-EVARE/Presets"); }

    juce::File writePreset (const juce::String& fileName, const juce::String& content)
    {
        // A fresh home has no presets folder, so it is made before the file is written.
        presetsFolder().createDirectory();
        auto file = presetsFolder().getChildFile (fileName);
        // No Unicode header and no line-ending conversion, so the file holds exactly the given
        // text.
        EXPECT_TRUE (file.replaceWithText (content, false, false, nullptr));
        return file;
    }

    // The plain value in the parameter's own range, not the normalised 0..1 one, so expectations
    // read like the file's v values.
    float rawValue (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }

    // Two equal blocks are how the tests show that nothing in the stored state moved.
    juce::MemoryBlock state()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // Applies program 8, then hand-sets two parameters and a name that no file uses, so a later
    // load or refusal shows exactly what it changed.
    void moveEveryControl()
    {
        processor.setCurrentProgram (8);  // CD 16-bit
        setParameterFromPlainValue (*processor.apvts.getParameter ("release"), 321.0f);
        setParameterFromPlainValue (*processor.apvts.getParameter ("truepeak"), 0.0f);
        bank.currentPresetName = "Before";
    }

    /** Saves the text typed into the Save-preset dialog through the bank's GUI-free save. */
    bool saveAs (const juce::String& typed) { return bank.saveUserPreset (typed); }

    // File names with extension, in the listing's order, so a listing compares as one joined
    // string.
    juce::StringArray namesOf (const juce::Array<juce::File>& files)
    {
        juce::StringArray names;
        for (const auto& f : files)
            names.add (f.getFileName());
        return names;
    }
};

// ---------------------------------------------------------------------------------------------
// The folder and the listing

TEST_F (UserPresets, FolderIsCreatedUnderTheDocumentsFolder)
{
    // A fresh home has no folder; getPresetsFolder must create it, as the isDirectory check after
    // it shows.
    EXPECT_FALSE (presetsFolder().exists());
    EXPECT_EQ (FactoryPresetBank::getPresetsFolder(), presetsFolder());
    EXPECT_TRUE (presetsFolder().isDirectory());
    // An empty folder lists no presets rather than failing.
    EXPECT_TRUE (FactoryPresetBank::findUserPresets().isEmpty());
}

// Only regular files whose name ends in .zelp in any case are listed: x.txt, the bare name zelp,
// y.zelp.bak and the x.zelp directory are left out, while the hidden dot-file stays. Sorting
// ignores case, so B follows a, and otherwise compares character codes: space (a b) before hyphen
// (a-b) before dot (a.zelp), with .hidden first.
TEST_F (UserPresets, ListingMatchesTheExtensionInAnyCaseAndSortsIgnoringCase)
{
    for (const auto* name : { "B.zelp", "a.zelp", "a-b.zelp", "a b.zelp", "Club.ZELP", ".hidden.zelp", "x.txt", "zelp", "y.zelp.bak" })
        writePreset (name, "<ZELPRESET/>");
    presetsFolder().getChildFile ("x.zelp").createDirectory();

    EXPECT_EQ (namesOf (FactoryPresetBank::findUserPresets()).joinIntoString ("|"),
               juce::String (".hidden.zelp|a b.zelp|a-b.zelp|a.zelp|B.zelp|Club.ZELP"));
}

// When names are equal ignoring case, the order does not depend on the directory: uppercase sorts
// before lowercase, giving MIX, Mix, mix.
TEST_F (UserPresets, NamesDifferingOnlyInCaseAreListedInAStableOrder)
{
    writePreset ("mix.zelp", "<ZELPRESET/>");
    writePreset ("Mix.zelp", "<ZELPRESET/>");
    writePreset ("MIX.zelp", "<ZELPRESET/>");
    EXPECT_EQ (namesOf (FactoryPresetBank::findUserPresets()).joinIntoString ("|"), juce::String ("MIX.zelp|Mix.zelp|mix.zelp"));
}

// ---------------------------------------------------------------------------------------------
// Loading

struct LoadCase
{
    const char* name;
    const char* content;
    const char* id;       // the parameter the file sets, or nullptr
    // Plain value the named parameter must hold after the load; unused when id is nullptr.
    float expected;
};

class UserPresetLoads : public UserPresets, public ::testing::WithParamInterface<LoadCase> {};

TEST_P (UserPresetLoads, SetsWhatTheFileNamesAndLeavesTheRest)
{
    const auto& c = GetParam();
    // Moving the controls first means the untouched parameters hold values a load has no reason to
    // produce, so a stray change is visible.
    moveEveryControl();
    const auto file = writePreset ("Loaded.zelp", c.content);

    // Snapshot of all seven parameters, so each one the file does not name can be checked as
    // unchanged.
    float before[7];
    for (int i = 0; i < 7; ++i)
        before[i] = rawValue (parameterIds[i]);

    // The load succeeds and takes the file's base name even when it sets nothing, as in
    // emptyRootLoads.
    ASSERT_TRUE (bank.loadPresetFile (file));
    EXPECT_EQ (bank.currentPresetName, juce::String ("Loaded"));

    for (int i = 0; i < 7; ++i)
    {
        // Only the parameter named by the case may change; a file applies no reset to the others.
        if (c.id != nullptr && juce::String (c.id) == parameterIds[i])
            EXPECT_EQ (rawValue (parameterIds[i]), c.expected) << parameterIds[i];
        else
            EXPECT_EQ (rawValue (parameterIds[i]), before[i]) << parameterIds[i] << " changed";
    }
}

// Cases cover matching (root and child tags in any case, product not read, unknown ids, missing
// ids and other nodes skipped, last duplicate wins) and value reading (a leading number is taken,
// values snap and clamp to the range, nan and plain text give zero). The clamp cases show
// threshold's floor at -30 and release's top at 1000.
INSTANTIATE_TEST_SUITE_P (Table, UserPresetLoads, ::testing::Values (
    LoadCase { "oneCeilingChild",     "<ZELPRESET product=\"RIR-EVARE\"><P id=\"ceiling\" v=\"-3\"/></ZELPRESET>", "ceiling", -3.0f },
    LoadCase { "rootInLowerCase",     "<zelpreset><P id=\"ceiling\" v=\"-3\"/></zelpreset>", "ceiling", -3.0f },
    LoadCase { "childTagInLowerCase", "<ZELPRESET><p id=\"ceiling\" v=\"-3\"/></ZELPRESET>", "ceiling", -3.0f },
    LoadCase { "productIsNotRead",    "<ZELPRESET product=\"OTHER\"><P id=\"threshold\" v=\"-12\"/></ZELPRESET>", "threshold", -12.0f },
    LoadCase { "lastDuplicateWins",   "<ZELPRESET><P id=\"threshold\" v=\"-5\"/><P id=\"threshold\" v=\"-9\"/></ZELPRESET>", "threshold", -9.0f },
    LoadCase { "unknownIdsIgnored",   "<ZELPRESET><P id=\"volume\" v=\"-5\"/><P v=\"-5\"/><P id=\"threshold\" v=\"-9\"/></ZELPRESET>", "threshold", -9.0f },
    LoadCase { "otherChildrenIgnored","<ZELPRESET>text<Q id=\"ceiling\" v=\"-9\"/><P id=\"threshold\" v=\"-9\"/></ZELPRESET>", "threshold", -9.0f },
    LoadCase { "leadingNumberRead",   "<ZELPRESET><P id=\"threshold\" v=\"-6.5dB\"/></ZELPRESET>", "threshold", -6.5f },
    LoadCase { "valueSnapped",        "<ZELPRESET><P id=\"threshold\" v=\"-6.04\"/></ZELPRESET>", "threshold", -6.0f },
    LoadCase { "hugeValueClamped",    "<ZELPRESET><P id=\"release\" v=\"1e308\"/></ZELPRESET>", "release", 1000.0f },
    LoadCase { "overflowClamped",     "<ZELPRESET><P id=\"threshold\" v=\"-1e999\"/></ZELPRESET>", "threshold", -30.0f },
    LoadCase { "notANumberIsZero",    "<ZELPRESET><P id=\"ceiling\" v=\"nan\"/></ZELPRESET>", "ceiling", 0.0f },
    LoadCase { "textIsZero",          "<ZELPRESET><P id=\"mode\" v=\"LOUD\"/></ZELPRESET>", "mode", 0.0f },
    LoadCase { "emptyRootLoads",      "<ZELPRESET/>", nullptr, 0.0f }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (UserPresets, ChildWithoutValueSetsPlainZeroSnappedIntoTheRange)
{
    // A P child with no v attribute reads as plain zero, which is then snapped into each range:
    // release cannot go below 1, so it lands on 1.0, while the other five hold 0.
    moveEveryControl();
    const auto file = writePreset ("Zero.zelp", "<ZELPRESET><P id=\"release\"/><P id=\"autorel\"/><P id=\"truepeak\"/>"
                                                "<P id=\"dither\"/><P id=\"mode\"/><P id=\"ceiling\"/></ZELPRESET>");
    ASSERT_TRUE (bank.loadPresetFile (file));

    EXPECT_EQ (rawValue ("release"), 1.0f);
    EXPECT_EQ (rawValue ("autorel"), 0.0f);
    EXPECT_EQ (rawValue ("truepeak"), 0.0f);
    EXPECT_EQ (rawValue ("dither"), 0.0f);
    EXPECT_EQ (rawValue ("mode"), 0.0f);
    EXPECT_EQ (rawValue ("ceiling"), 0.0f);
}

// Only the last extension is dropped, matched in any case, so Club.Night.ZELP names the preset
// Club.Night; a file named just .zelp keeps .zelp as its name rather than an empty one.
TEST_F (UserPresets, FileNameWithoutExtensionBecomesTheName)
{
    ASSERT_TRUE (bank.loadPresetFile (writePreset ("Club.Night.ZELP", "<ZELPRESET/>")));
    EXPECT_EQ (bank.currentPresetName, juce::String ("Club.Night"));

    ASSERT_TRUE (bank.loadPresetFile (writePreset (".zelp", "<ZELPRESET/>")));
    EXPECT_EQ (bank.currentPresetName, juce::String (".zelp"));
}

struct RefusedCase
{
    const char* name;
    // A juce::String so cases can build long texts by concatenation.
    juce::String content;
};

class UserPresetRefused : public UserPresets, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P (UserPresetRefused, ChangesNothingNotEvenTheName)
{
    // A refusal must leave both the state block and the name as moveEveryControl set them, so a
    // loader that applied part of a file before failing would show.
    moveEveryControl();
    const auto before = state();
    const auto file = writePreset ("Refused.zelp", GetParam().content);

    EXPECT_FALSE (bank.loadPresetFile (file));
    EXPECT_EQ (bank.currentPresetName, juce::String ("Before"));
    EXPECT_EQ (state(), before);
}

// Refused inputs: a root other than ZELPRESET, including the plug-in's own state XML; text that is
// not XML, is empty or is unclosed; a document type with a self-referencing entity; 40000 nested
// elements; and a file over 2 MiB of spaces after a valid child.
INSTANTIATE_TEST_SUITE_P (Table, UserPresetRefused, ::testing::Values (
    RefusedCase { "pluginStateRoot", "<RIREVARE preset=\"X\"><PARAM id=\"threshold\" value=\"-9.0\"/></RIREVARE>" },
    RefusedCase { "otherRoot",       "<PRESET><P id=\"threshold\" v=\"-9\"/></PRESET>" },
    RefusedCase { "notXml",          "threshold = -9" },
    RefusedCase { "emptyFile",       "" },
    RefusedCase { "unclosedRoot",    "<ZELPRESET><P id=\"threshold\" v=\"-9\"/>" },
    RefusedCase { "selfReferencingEntity", "<!DOCTYPE ZELPRESET [<!ENTITY a \"x&a;\">]><ZELPRESET><P id=\"threshold\" v=\"&a;\"/></ZELPRESET>" },
    RefusedCase { "nestedTooDeep",   "<ZELPRESET>" + juce::String::repeatedString ("<a>", 40000) + juce::String::repeatedString ("</a>", 40000)
                                     + "<P id=\"threshold\" v=\"-9\"/></ZELPRESET>" },
    RefusedCase { "largerThanAPresetCanBe", "<ZELPRESET><P id=\"threshold\" v=\"-9\"/>" + juce::String::repeatedString (" ", 2 * 1024 * 1024) + "</ZELPRESET>" }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (UserPresets, MissingOrUnreadableFileChangesNothing)
{
    moveEveryControl();
    const auto before = state();

    // A name that does not exist, a File with no path, and the folder itself all return false.
    EXPECT_FALSE (bank.loadPresetFile (presetsFolder().getChildFile ("Gone.zelp")));
    EXPECT_FALSE (bank.loadPresetFile (juce::File()));
    EXPECT_FALSE (bank.loadPresetFile (presetsFolder()));

    const auto locked = writePreset ("Locked.zelp", "<ZELPRESET><P id=\"threshold\" v=\"-9\"/></ZELPRESET>");
    // Removes write and execute permission, then chmod 0 clears every permission bit; the ASSERTs
    // stop the test if the file could not be locked.
    ASSERT_TRUE (locked.setReadOnly (true) && locked.setExecutePermission (false));
    ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0), 0);
    {
        ScopedUnprivilegedFileAccess unprivileged;
        // The read is attempted inside the ScopedUnprivilegedFileAccess scope, and the load must
        // fail there.
        EXPECT_FALSE (bank.loadPresetFile (locked));
    }

    // After all four failed loads, the name and the state block are both as before.
    EXPECT_EQ (bank.currentPresetName, juce::String ("Before"));
    EXPECT_EQ (state(), before);
}

// ---------------------------------------------------------------------------------------------
// Stepping

struct StepCase
{
    const char* name;
    juce::StringArray userFiles;
    // from is set as the current name, stepPreset moves by delta, and to is the name expected
    // afterwards.
    const char* from;
    int delta;
    const char* to;
};

class UserPresetSteps : public UserPresets, public ::testing::WithParamInterface<StepCase> {};

TEST_P (UserPresetSteps, WrapThroughFactoryPresetsThenUserFiles)
{
    const auto& c = GetParam();
    // All files share one content, since the cases check only which name stepping lands on.
    for (const auto& f : c.userFiles)
        writePreset (f, "<ZELPRESET><P id=\"threshold\" v=\"-21\"/></ZELPRESET>");

    // Setting the name alone is enough: the position comes from currentPresetName, not from
    // parameter values.
    bank.currentPresetName = c.from;
    bank.stepPreset (c.delta);
    EXPECT_EQ (bank.currentPresetName, juce::String (c.to));
}

// The ring runs through the ten factory presets from Default to Gentle Glue, then the user files
// in listing order, then back to Default. An unknown or wrongly cased name goes to Default in
// either direction. With a Default.zelp file, the name Default matches the factory preset first,
// so +1 gives Record Safe.
INSTANTIATE_TEST_SUITE_P (Table, UserPresetSteps, ::testing::Values (
    StepCase { "nextFromLastFactoryWraps",        {},                          "Gentle Glue", +1, "Default" },
    StepCase { "previousFromDefaultWraps",        {},                          "Default",     -1, "Gentle Glue" },
    StepCase { "nextWithinFactory",               {},                          "Loud Club",   +1, "Podcast Safe" },
    StepCase { "nextFromLastFactoryToFirstFile",  { "A.zelp", "b.zelp" },      "Gentle Glue", +1, "A" },
    StepCase { "previousFromDefaultToLastFile",   { "A.zelp", "b.zelp" },      "Default",     -1, "b" },
    StepCase { "nextFromLastFileToDefault",       { "A.zelp", "b.zelp" },      "b",           +1, "Default" },
    StepCase { "previousFromFirstFileToFactory",  { "A.zelp", "b.zelp" },      "A",           -1, "Gentle Glue" },
    StepCase { "unknownNameNextGoesToDefault",    { "A.zelp" },                "My preset",   +1, "Default" },
    StepCase { "unknownNamePreviousGoesToDefault",{ "A.zelp" },                "My preset",   -1, "Default" },
    StepCase { "nameIsCaseSensitive",             {},                          "RECORD SAFE", +1, "Default" },
    StepCase { "defaultFileIsNeverTheCurrentOne", { "Default.zelp" },          "Default",     +1, "Record Safe" },
    StepCase { "defaultFileIsReachedByStepping",  { "Default.zelp" },          "Gentle Glue", +1, "Default" }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (UserPresets, SteppingOntoAFileLoadsItAndOntoAFactoryPresetAppliesIt)
{
    writePreset ("Mine.zelp", "<ZELPRESET><P id=\"threshold\" v=\"-21\"/></ZELPRESET>");
    processor.setCurrentProgram (9);  // Gentle Glue

    // Gentle Glue is the last factory preset, so +1 reaches the only file, which sets threshold
    // and leaves release at Gentle Glue's 200.
    bank.stepPreset (+1);
    EXPECT_EQ (bank.currentPresetName, juce::String ("Mine"));
    EXPECT_EQ (rawValue ("threshold"), -21.0f);
    EXPECT_EQ (rawValue ("release"), 200.0f);  // a file applies no reset: Gentle Glue's release stays

    // From the last file, +1 wraps to Default, whose values replace both threshold and release.
    bank.stepPreset (+1);
    EXPECT_EQ (bank.currentPresetName, juce::String ("Default"));
    EXPECT_EQ (rawValue ("threshold"), 0.0f);
    EXPECT_EQ (rawValue ("release"), 60.0f);
}

TEST_F (UserPresets, FindCurrentIndexSearchesFactoryPresetsFirst)
{
    // The second file shares a factory preset's name, which shows the search order.
    const juce::Array<juce::File> files { presetsFolder().getChildFile ("Mine.zelp"), presetsFolder().getChildFile ("Loud Club.zelp") };

    bank.currentPresetName = "Loud Club";
    // Factory presets are searched first, so Loud Club is factory index 6, not the second file's
    // index 11.
    EXPECT_EQ (bank.findCurrentIndex (files), 6);
    bank.currentPresetName = "Mine";
    // Files follow the ten factory indices, so the first file is 10; the lowercase mine has no
    // exact match and gives -1.
    EXPECT_EQ (bank.findCurrentIndex (files), 10);
    bank.currentPresetName = "mine";
    EXPECT_EQ (bank.findCurrentIndex (files), -1);
}

// ---------------------------------------------------------------------------------------------
// Saving

TEST_F (UserPresets, DefaultStateIsSavedByteForByte)
{
    // A fresh processor's state must save as exactly this text: an XML declaration, a blank line,
    // CRLF line ends, two-space indent, and each plain value with at least one decimal, in
    // parameterIds order.
    EXPECT_TRUE (saveAs ("Plain"));

    const auto file = presetsFolder().getChildFile ("Plain.zelp");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));

    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<ZELPRESET product=\"RIR-EVARE\">\r\n"
        "  <P id=\"threshold\" v=\"0.0\"/>\r\n"
        "  <P id=\"ceiling\" v=\"-1.0\"/>\r\n"
        "  <P id=\"release\" v=\"60.0\"/>\r\n"
        "  <P id=\"autorel\" v=\"1.0\"/>\r\n"
        "  <P id=\"mode\" v=\"0.0\"/>\r\n"
        "  <P id=\"truepeak\" v=\"1.0\"/>\r\n"
        "  <P id=\"dither\" v=\"0.0\"/>\r\n"
        "</ZELPRESET>\r\n";

    EXPECT_EQ (bytes.toString(), expected);
    // Equal byte counts pin the file to exactly the expected UTF-8 bytes, with nothing before or
    // after the text.
    EXPECT_EQ (bytes.getSize(), (size_t) expected.getNumBytesAsUTF8());
    // A successful save also makes the typed name current.
    EXPECT_EQ (bank.currentPresetName, juce::String ("Plain"));
}

TEST_F (UserPresets, InexactStepValuesAreWrittenWithAllTheirDecimals)
{
    processor.setCurrentProgram (6);  // Loud Club: ceiling -0.3 on its 0.1 grid
    EXPECT_TRUE (saveAs ("Club"));

    const auto text = presetsFolder().getChildFile ("Club.zelp").loadFileAsString();
    // The stored float is written with all its digits rather than rounded to -0.3, so reading it
    // back restores the same value; values that land exactly on their step are written with one
    // decimal.
    EXPECT_TRUE (text.contains ("  <P id=\"ceiling\" v=\"-0.3000001907348633\"/>\r\n")) << text;
    EXPECT_TRUE (text.contains ("  <P id=\"threshold\" v=\"-10.0\"/>\r\n")) << text;
    EXPECT_TRUE (text.contains ("  <P id=\"mode\" v=\"2.0\"/>\r\n")) << text;
}

TEST_F (UserPresets, SavedFileLoadsBackToTheSameState)
{
    processor.setCurrentProgram (9);
    // A ceiling on an inexact step, so the round trip only holds if the full decimals are written.
    setParameterFromPlainValue (*processor.apvts.getParameter ("ceiling"), -0.3f);
    EXPECT_TRUE (saveAs ("Round trip"));
    const auto saved = state();

    // Switching presets gives the load something to restore; the file lists all seven parameters
    // and the name matches, so the state block must come back byte for byte.
    processor.setCurrentProgram (5);
    ASSERT_TRUE (bank.loadPresetFile (presetsFolder().getChildFile ("Round trip.zelp")));
    EXPECT_EQ (state(), saved);
}

struct SaveNameCase
{
    const char* name;
    const char* typed;
    const char* fileName;  // nullptr: nothing is saved
};

class UserPresetSaveNames : public UserPresets, public ::testing::WithParamInterface<SaveNameCase> {};

TEST_P (UserPresetSaveNames, AreTrimmedAndCleanedAndStayInThePresetsFolder)
{
    const auto& c = GetParam();
    // A name that only a successful save can replace.
    bank.currentPresetName = "Before";

    const bool saved = saveAs (juce::String (juce::CharPointer_UTF8 (c.typed)));

    // Every preset file anywhere in the home (other programs may leave their own files there).
    const auto everything = home.home().findChildFiles (juce::File::findFiles, true, "*.zelp");

    // A name that cleans down to nothing saves no file, returns false and keeps the old name.
    if (c.fileName == nullptr)
    {
        EXPECT_TRUE (everything.isEmpty());
        EXPECT_EQ (bank.currentPresetName, juce::String ("Before"));
        EXPECT_FALSE (saved);
        return;
    }

    const auto expectedName = juce::String (juce::CharPointer_UTF8 (c.fileName));
    // Exactly one preset file in the whole home, directly in the presets folder, so no typed path
    // can place it elsewhere.
    ASSERT_EQ (everything.size(), 1);
    EXPECT_EQ (everything[0].getParentDirectory(), presetsFolder());
    EXPECT_EQ (everything[0].getFileName(), expectedName + ".zelp");
    EXPECT_EQ (bank.currentPresetName, expectedName);
    EXPECT_TRUE (saved);
}

// Names are trimmed, and slash, backslash, question mark and the other listed characters are
// removed. Dots are kept, so ../../escape becomes ....escape inside the folder and .. becomes the
// file ...zelp. Multi-byte UTF-8 characters pass through unchanged.
INSTANTIATE_TEST_SUITE_P (Table, UserPresetSaveNames, ::testing::Values (
    SaveNameCase { "trimmedAndCleaned",      "  Club/Night?  ", "ClubNight" },
    SaveNameCase { "onlyQuestionMarks",      "???", nullptr },
    SaveNameCase { "onlyBlanks",             "   ", nullptr },
    SaveNameCase { "empty",                  "", nullptr },
    SaveNameCase { "parentFolderSlash",      "../../escape", "....escape" },
    SaveNameCase { "parentFolderBackslash",  "..\\..\\escape", "....escape" },
    SaveNameCase { "absolutePath",           "/etc/passwd", "etcpasswd" },
    SaveNameCase { "justDots",               "..", ".." },
    SaveNameCase { "forbiddenCharacters",    "a\"#@,;:<>*^|b", "ab" },
    SaveNameCase { "unicodeKept",            "Ca\xc3\xb1" "on \xe2\x88\x92" "3", "Ca\xc3\xb1" "on \xe2\x88\x92" "3" }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (UserPresets, LongNameIsShortenedTo128Characters)
{
    // Cut to the first 128 characters; the shortened name is both the current name and the file's
    // base name.
    EXPECT_TRUE (saveAs (juce::String::repeatedString ("x", 200)));
    EXPECT_EQ (bank.currentPresetName, juce::String::repeatedString ("x", 128));
    EXPECT_TRUE (presetsFolder().getChildFile (bank.currentPresetName + ".zelp").existsAsFile());
}

TEST_F (UserPresets, SavingUnderAnExistingNameReplacesTheFile)
{
    EXPECT_TRUE (saveAs ("Twice"));
    processor.setCurrentProgram (6);
    // The second save, with program 6's values, overwrites the first, leaving one file with the
    // new threshold of -10.
    EXPECT_TRUE (saveAs ("Twice"));

    EXPECT_EQ (namesOf (FactoryPresetBank::findUserPresets()), juce::StringArray ("Twice.zelp"));
    EXPECT_TRUE (presetsFolder().getChildFile ("Twice.zelp").loadFileAsString().contains ("<P id=\"threshold\" v=\"-10.0\"/>"));
}

TEST_F (UserPresets, SaveIntoAReadOnlyFolderKeepsTheOldFileAndTheNameAndFails)
{
    EXPECT_TRUE (saveAs ("Kept"));
    const auto file = presetsFolder().getChildFile ("Kept.zelp");
    const auto original = file.loadFileAsString();

    processor.setCurrentProgram (6);
    bank.currentPresetName = "Before";
    // 0555 lets the folder be listed and read but not written, so creating or replacing a file in
    // it fails.
    ASSERT_EQ (chmod (presetsFolder().getFullPathName().toRawUTF8(), 0555), 0);

    {
        ScopedUnprivilegedFileAccess unprivileged;
        // The failed save must leave the old file whole, so a save that removed or truncated the
        // target before writing would show.
        EXPECT_FALSE (saveAs ("Kept"));
    }

    EXPECT_EQ (file.loadFileAsString(), original);
    EXPECT_EQ (namesOf (FactoryPresetBank::findUserPresets()), juce::StringArray ("Kept.zelp"));
    // A failed save keeps the previous current name.
    EXPECT_EQ (bank.currentPresetName, juce::String ("Before"));
}
} // namespace
