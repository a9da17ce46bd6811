/*
 * Checks stepPreset and findCurrentIndex. The order is the factory presets followed by the user
 * files as listed, wrapping at both ends, and the starting point is found from currentPresetName.
 * A step that lands on a file that won't load moves on in the same direction until something
 * loads, and ends on Default when nothing does. Each row builds its folder, sets currentPresetName
 * directly and steps once; it then checks the name and, in the skipping table, the threshold the
 * landing preset applied.
 */
#include "UserPresetsFixture.h"

#include "support/HangGuard.h"
#include "support/HostileFiles.h"
#include "support/RawNamedFile.h"

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
class UserPresetStepping : public UserPresetsFixture {};

// userFiles are all written with the same valid content; from is set as the current name before
// stepping by delta, and to is the name expected afterwards.
struct StepCase
{
    const char* name;
    juce::StringArray userFiles;
    const char* from;
    int delta;
    const char* to;
};

class UserPresetSteps : public UserPresetsFixture, public ::testing::WithParamInterface<StepCase> {};

TEST_P (UserPresetSteps, WrapThroughFactoryPresetsThenUserFiles)
{
    const auto& c = GetParam();
    for (const auto& f : c.userFiles)
        writePreset (f, "<ZELPRESET><P id=\"threshold\" v=\"-21\"/></ZELPRESET>");

    bank.currentPresetName = c.from;
    bank.stepPreset (c.delta);
    EXPECT_EQ (bank.currentPresetName, juce::String (c.to));
}

// The factory list runs from Default to Gentle Glue, and the files A and b follow it in that
// order. A name found in neither list goes to Default in both directions, and matching is
// case-sensitive. With a Default.zelp present, Default still resolves to the factory entry, so +1
// reaches Record Safe. From Gentle Glue, +1 lands on the file, whose name is also Default.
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

// Files that do not load are stepped past in the direction of the step, whatever they are; the
// user never stays stuck on a preset, and no preset becomes unreachable.
enum class Entry { good, broken, dangling, fifo, folder, latin1 };

// Entries are created in listing order; thresholdDb shows which preset was actually applied, not
// only which name became current.
struct SkipCase
{
    const char* name;
    std::vector<std::pair<const char*, Entry>> entries;  // in listing order
    const char* from;
    int delta;
    const char* to;        // the name current afterwards (UTF-8)
    float thresholdDb;     // and the threshold it set
};
// Lets gtest print a failing row by its name.
void PrintTo (const SkipCase& row, std::ostream* os) { *os << row.name; }

class UserPresetStepsPastUnloadable : public UserPresetsFixture, public ::testing::WithParamInterface<SkipCase>
{
protected:
    // Creates one entry of the given kind under stem.zelp. Good and broken files are written
    // through makeHostileFile with the badContent kind and the given bytes; the other kinds are
    // special entries, a symlink, or a raw-named file.
    void makeEntry (const char* stem, Entry kind)
    {
        presetsFolder().createDirectory();
        const auto file = presetsFolder().getChildFile (juce::String (stem) + ".zelp");
        // Threshold from the first byte of the file name: A is 65, 65 % 20 + 1 = 6, giving -6. A
        // Latin-1 entry is computed from the stem before its byte is swapped, so cafe gives 99 %
        // 20 + 1 = 20, or -20.
        const auto good = "<ZELPRESET><P id=\"threshold\" v=\"-" + std::to_string ((int) file.getFileName()[0] % 20 + 1) + "\"/></ZELPRESET>";

        switch (kind)
        {
            case Entry::good:     ASSERT_TRUE (makeHostileFile (file, HostileFile::badContent, good)); break;
            case Entry::broken:   ASSERT_TRUE (makeHostileFile (file, HostileFile::badContent, "this is not xml")); break;
            // A relative symlink whose target doesn't exist, so the entry is listed but can't be
            // opened.
            case Entry::dangling: ASSERT_EQ (::symlink ("nowhere", file.getFullPathName().toRawUTF8()), 0); break;
            case Entry::fifo:     ASSERT_TRUE (makeHostileFile (file, HostileFile::fifo, {})); break;
            case Entry::folder:   ASSERT_TRUE (makeHostileFile (file, HostileFile::directory, {})); break;
            case Entry::latin1:
            {
                // The stem with its last byte replaced by Latin-1 é (0xE9), a name that is not UTF-8.
                std::string raw = stem;
                raw.back() = '\xe9';
                // The raw-named file is kept alive in rawNamed until the fixture is destroyed.
                rawNamed.push_back (std::make_unique<ScopedRawNamedFile> (presetsFolder(), raw + ".zelp", good));
                ASSERT_TRUE (rawNamed.back()->isMade());
                break;
            }
        }
    }

    // Members of a derived fixture are destroyed before its base's home, which is what orders the
    // removal.
    std::vector<std::unique_ptr<ScopedRawNamedFile>> rawNamed;  // removed before the home
};

TEST_P (UserPresetStepsPastUnloadable, InTheDirectionOfTheStep)
{
    const auto& c = GetParam();
    for (const auto& [stem, kind] : c.entries)
        makeEntry (stem, kind);

    // from holds UTF-8 bytes, so the Latin-1 rows can start from the name as it loads.
    bank.currentPresetName = juce::CharPointer_UTF8 (c.from);
    runWithHangGuard (c.name, [&] { bank.stepPreset (c.delta); });

    EXPECT_EQ (bank.currentPresetName, juce::String (juce::CharPointer_UTF8 (c.to)));
    EXPECT_EQ (rawValue ("threshold"), c.thresholdDb);
}

// A good file's threshold is minus (its first letter's code % 20 + 1): A -6, C -8, E -10, c -20.
INSTANTIATE_TEST_SUITE_P (Table, UserPresetStepsPastUnloadable, ::testing::Values (
    SkipCase { "previousPastBrokenFile",   { { "A", Entry::good }, { "B-broken", Entry::broken }, { "C", Entry::good } }, "C", -1, "A", -6.0f },
    SkipCase { "nextPastBrokenFile",       { { "A", Entry::good }, { "B-broken", Entry::broken }, { "C", Entry::good } }, "A", +1, "C", -8.0f },
    SkipCase { "previousFromDefaultPastDanglingLast", { { "A", Entry::good }, { "Z-dangling", Entry::dangling } }, "Default", -1, "A", -6.0f },
    SkipCase { "nextPastDanglingLastWrapsToDefault",  { { "A", Entry::good }, { "Z-dangling", Entry::dangling } }, "A", +1, "Default", 0.0f },
    SkipCase { "previousPastFifo",         { { "A", Entry::good }, { "B-pipe", Entry::fifo }, { "C", Entry::good } }, "C", -1, "A", -6.0f },
    SkipCase { "nextPastSeveral",          { { "A", Entry::good }, { "B", Entry::broken }, { "C", Entry::fifo }, { "D", Entry::dangling }, { "E", Entry::good } }, "A", +1, "E", -10.0f },
    SkipCase { "previousPastSeveralIntoFactory", { { "A", Entry::broken }, { "B", Entry::fifo }, { "C", Entry::good } }, "C", -1, "Gentle Glue", -2.0f },
    SkipCase { "nextWhenNoFileLoadsWrapsToDefault", { { "A", Entry::broken }, { "B", Entry::dangling } }, "Gentle Glue", +1, "Default", 0.0f },
    SkipCase { "nextOntoLatin1Name",       { { "cafe", Entry::latin1 } }, "Gentle Glue", +1, "caf\xc3\xa9", -20.0f },
    SkipCase { "previousFromLatin1Name",   { { "A", Entry::good }, { "cafe", Entry::latin1 } }, "caf\xc3\xa9", -1, "A", -6.0f }),
    [] (const auto& row) { return std::string (row.param.name); });

// From A, +1 passes the broken file and the FIFO on its way to Default, and describeEntry must
// report each of them unchanged afterwards.
TEST_F (UserPresetStepping, SteppingPastFilesLeavesThemAsTheyWere)
{
    writePreset ("A.zelp", "<ZELPRESET/>");
    const auto broken = writePreset ("B.zelp", "this is not xml");
    const auto pipe = presetsFolder().getChildFile ("C.zelp");
    ASSERT_TRUE (makeHostileFile (pipe, HostileFile::fifo, {}));
    const auto brokenBefore = describeEntry (broken), pipeBefore = describeEntry (pipe);

    bank.currentPresetName = "A";
    runWithHangGuard ("stepping past a FIFO", [&] { bank.stepPreset (+1); });
    EXPECT_EQ (bank.currentPresetName, juce::String ("Default"));

    EXPECT_EQ (describeEntry (broken), brokenBefore);
    EXPECT_EQ (describeEntry (pipe), pipeBefore);
}

// A file sets only what it names, so release keeps program 9's 200. Stepping on to the factory
// Default applies all of it, so release returns to 60 and threshold to 0.
TEST_F (UserPresetStepping, SteppingOntoAFileLoadsItAndOntoAFactoryPresetAppliesIt)
{
    writePreset ("Mine.zelp", "<ZELPRESET><P id=\"threshold\" v=\"-21\"/></ZELPRESET>");
    processor.setCurrentProgram (9);  // Gentle Glue

    bank.stepPreset (+1);
    EXPECT_EQ (bank.currentPresetName, juce::String ("Mine"));
    EXPECT_EQ (rawValue ("threshold"), -21.0f);
    EXPECT_EQ (rawValue ("release"), 200.0f);  // a file applies no reset: Gentle Glue's release stays

    bank.stepPreset (+1);
    EXPECT_EQ (bank.currentPresetName, juce::String ("Default"));
    EXPECT_EQ (rawValue ("threshold"), 0.0f);
    EXPECT_EQ (rawValue ("release"), 60.0f);
}

// A matching factory name wins even when a listed file has the same stem. A file's index is the
// factory count plus its list position, so Mine at position 0 gives 10. There is no
// case-insensitive match, so mine gives -1.
TEST_F (UserPresetStepping, FindCurrentIndexSearchesFactoryPresetsFirst)
{
    const juce::Array<juce::File> files { presetsFolder().getChildFile ("Mine.zelp"), presetsFolder().getChildFile ("Loud Club.zelp") };

    bank.currentPresetName = "Loud Club";
    EXPECT_EQ (bank.findCurrentIndex (files), 6);
    bank.currentPresetName = "Mine";
    EXPECT_EQ (bank.findCurrentIndex (files), 10);
    bank.currentPresetName = "mine";
    EXPECT_EQ (bank.findCurrentIndex (files), -1);
}
} // namespace
