/*
 * Checks loadPresetFile, the bank's reader of user preset files, against a starting setup made by
 * moveEveryControl. When a load is accepted, only the parameters the file names may change, their
 * values are snapped and clamped, and the file's stem becomes currentPresetName. When a file,
 * special entry or path is refused, the call returns false and both the full state and the name
 * stay as they were. The table suites run one assertion body per row, and special entries are
 * loaded inside runWithHangGuard under the row's name.
 */
#include "UserPresetsFixture.h"

#include "support/HangGuard.h"
#include "support/HostileFiles.h"
#include "support/RawNamedFile.h"
#include "support/UnprivilegedFileAccess.h"

#include <sys/stat.h>

namespace
{
// Fixture for the tests in this file that are not table-driven; every helper comes from
// UserPresetsFixture.
class UserPresetLoading : public UserPresetsFixture {};

// One row of the load table: content is written verbatim as Loaded.zelp, and id names the only
// parameter allowed to change.
struct LoadCase
{
    const char* name;
    const char* content;
    const char* id;       // the parameter the file sets, or nullptr
    // Expected raw (plain) value of the parameter named by id, read through rawValue; it is not
    // checked when id is nullptr.
    float expected;
};

class UserPresetLoads : public UserPresetsFixture, public ::testing::WithParamInterface<LoadCase> {};

TEST_P (UserPresetLoads, SetsWhatTheFileNamesAndLeavesTheRest)
{
    const auto& c = GetParam();
    moveEveryControl();
    const auto file = writePreset ("Loaded.zelp", c.content);

    // Snapshot of the seven raw values, in userPresetParameterIds order, taken before the load so
    // each parameter the row doesn't name can be compared with it.
    float before[7];
    for (int i = 0; i < 7; ++i)
        before[i] = rawValue (userPresetParameterIds[i]);

    // ASSERT stops the test here so a refused load doesn't also report seven value mismatches; the
    // stem of Loaded.zelp must become the name.
    ASSERT_TRUE (bank.loadPresetFile (file));
    EXPECT_EQ (bank.currentPresetName, juce::String ("Loaded"));

    for (int i = 0; i < 7; ++i)
    {
        // Only the parameter the row names is held to the expected value; with id nullptr, as in
        // emptyRootLoads, all seven must keep their earlier values.
        if (c.id != nullptr && juce::String (c.id) == userPresetParameterIds[i])
            EXPECT_EQ (rawValue (userPresetParameterIds[i]), c.expected) << userPresetParameterIds[i];
        else
            EXPECT_EQ (rawValue (userPresetParameterIds[i]), before[i]) << userPresetParameterIds[i] << " changed";
    }
}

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

// A P child without v is read as plain zero and then snapped: release comes out at 1.0, while the
// other five named parameters hold 0.
TEST_F (UserPresetLoading, ChildWithoutValueSetsPlainZeroSnappedIntoTheRange)
{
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

// Only the last extension is dropped, whatever its case, so Club.Night.ZELP gives Club.Night; a
// file named only .zelp keeps that whole name.
TEST_F (UserPresetLoading, FileNameWithoutExtensionBecomesTheName)
{
    ASSERT_TRUE (bank.loadPresetFile (writePreset ("Club.Night.ZELP", "<ZELPRESET/>")));
    EXPECT_EQ (bank.currentPresetName, juce::String ("Club.Night"));

    ASSERT_TRUE (bank.loadPresetFile (writePreset (".zelp", "<ZELPRESET/>")));
    EXPECT_EQ (bank.currentPresetName, juce::String (".zelp"));
}

// The file is created from raw bytes, so its name is not valid UTF-8. findUserPresets must still
// list it, and the loaded name must be the UTF-8 form of the same characters.
TEST_F (UserPresetLoading, FileNamedInLatin1LoadsUnderItsNameAsText)
{
    const ScopedRawNamedFile latin1 (presetsFolder(), "caf\xe9 \xe0 minuit.zelp", "<ZELPRESET><P id=\"threshold\" v=\"-17\"/></ZELPRESET>");
    ASSERT_TRUE (latin1.isMade());

    // Exactly one listed file means the raw-named entry is the one being loaded.
    const auto files = FactoryPresetBank::findUserPresets();
    ASSERT_EQ (files.size(), 1);
    ASSERT_TRUE (bank.loadPresetFile (files[0]));
    EXPECT_EQ (rawValue ("threshold"), -17.0f);
    EXPECT_EQ (bank.currentPresetName, juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xc3\xa0 minuit")));

    // The name goes into the plug-in state, which must still restore.
    const auto saved = state();
    // Switching programs first gives the restore something to undo; both the name and threshold
    // must then come back from the saved state.
    processor.setCurrentProgram (5);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (bank.currentPresetName, juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xc3\xa0 minuit")));
    EXPECT_EQ (rawValue ("threshold"), -17.0f);
}

// content is a juce::String so rows can be built by concatenation, as the nesting and size rows
// are.
struct RefusedCase
{
    const char* name;
    juce::String content;
};

class UserPresetRefused : public UserPresetsFixture, public ::testing::WithParamInterface<RefusedCase> {};

// The snapshot is taken after moveEveryControl; a refused load must leave the state byte-equal and
// the name Before.
TEST_P (UserPresetRefused, ChangesNothingNotEvenTheName)
{
    moveEveryControl();
    const auto before = state();
    const auto file = writePreset ("Refused.zelp", GetParam().content);

    EXPECT_FALSE (bank.loadPresetFile (file));
    EXPECT_EQ (bank.currentPresetName, juce::String ("Before"));
    EXPECT_EQ (state(), before);
}

// A root shaped like the plug-in's own state is refused, as is any root other than ZELPRESET.
// Empty and non-XML text fail, and so does a root left unclosed even though its child is complete.
// The entity row defines an entity that refers to itself. nestedTooDeep puts 40000 nested elements
// before the P child. The last row pads a valid preset with 2 MiB of blanks, so size alone
// decides.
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

// What may sit where a preset file is expected: each is refused at once, the session's state and
// name stay, and the entry itself is left as it was.
class UserPresetHostileFile : public UserPresetsFixture, public ::testing::WithParamInterface<HostileFileCase> {};

// Each row's entry is made by makeHostileFile, and describeEntry is compared before and after so
// the load must leave the entry itself unchanged.
TEST_P (UserPresetHostileFile, IsRefusedAtOnceAndChangesNothing)
{
    const auto& c = GetParam();
    moveEveryControl();
    const auto before = state();
    const auto file = presetsFolder().getChildFile ("Hostile.zelp");
    ASSERT_TRUE (makeHostileFile (file, c.kind, c.content));
    const auto entryBefore = describeEntry (file);

    // Starting at true makes the check below fail if the lambda never assigns a result.
    bool loaded = true;
    runWithHangGuard (c.name, [&] { loaded = bank.loadPresetFile (file); });

    EXPECT_FALSE (loaded);
    EXPECT_EQ (bank.currentPresetName, juce::String ("Before"));
    EXPECT_EQ (state(), before);
    EXPECT_EQ (describeEntry (file), entryBefore);
}

// Only some kinds use the content: the huge row carries a valid preset, so its refusal can't come
// from its bytes, and badContent holds binary bytes that are not XML.
INSTANTIATE_TEST_SUITE_P (Table, UserPresetHostileFile, ::testing::Values (
    HostileFileCase { "fifo",          HostileFile::fifo,          {} },
    HostileFileCase { "linkToDevZero", HostileFile::linkToDevZero, {} },
    HostileFileCase { "directory",     HostileFile::directory,     {} },
    HostileFileCase { "huge",          HostileFile::huge,          "<ZELPRESET><P id=\"threshold\" v=\"-9\"/></ZELPRESET>" },
    HostileFileCase { "badContent",    HostileFile::badContent,    "\x89PNG\r\n\x1a\n not a preset" }),
    [] (const auto& row) { return std::string (row.param.name); });

// Covers a path that doesn't exist, a default-constructed File, the presets folder itself and a
// file stripped of permissions; none may change the name or the state.
TEST_F (UserPresetLoading, MissingOrUnreadableFileChangesNothing)
{
    moveEveryControl();
    const auto before = state();

    EXPECT_FALSE (bank.loadPresetFile (presetsFolder().getChildFile ("Gone.zelp")));
    EXPECT_FALSE (bank.loadPresetFile (juce::File()));
    EXPECT_FALSE (bank.loadPresetFile (presetsFolder()));

    const auto locked = writePreset ("Locked.zelp", "<ZELPRESET><P id=\"threshold\" v=\"-9\"/></ZELPRESET>");
    ASSERT_TRUE (locked.setReadOnly (true) && locked.setExecutePermission (false));
    // chmod to 0 clears every permission bit, the owner's read bit included.
    ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0), 0);
    {
        // The load is attempted within ScopedUnprivilegedFileAccess's scope; the block ends that
        // scope before the final checks.
        ScopedUnprivilegedFileAccess unprivileged;
        EXPECT_FALSE (bank.loadPresetFile (locked));
    }

    EXPECT_EQ (bank.currentPresetName, juce::String ("Before"));
    EXPECT_EQ (state(), before);
}
} // namespace
