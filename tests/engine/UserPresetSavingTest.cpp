/*
 * Checks saveUserPreset through saveAs: the exact bytes it writes, how typed text becomes a file
 * name in the presets folder, that a saved file loads back to the same state, and how a failed
 * save behaves. After a failed save, the earlier file, the name and the folder listing must stay
 * as they were. Name rules form a table run through one body that searches the whole temporary
 * home for stray .zelp files. The read-only and full-disk tests change permissions or a file size
 * limit around a single saveAs call only.
 */
#include "UserPresetsFixture.h"

#include "support/FileSizeLimit.h"
#include "support/UnprivilegedFileAccess.h"

#include <sys/stat.h>

namespace
{
class UserPresetSaving : public UserPresetsFixture {};

// Pins the output for a fresh processor: an XML declaration, CRLF line ends, a two-space indent,
// and one P per parameter in the processor's order, each value with at least one decimal.
TEST_F (UserPresetSaving, DefaultStateIsSavedByteForByte)
{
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
    // The size check also requires the file to hold nothing past the expected text.
    EXPECT_EQ (bytes.getSize(), (size_t) expected.getNumBytesAsUTF8());
    EXPECT_EQ (bank.currentPresetName, juce::String ("Plain"));
    EXPECT_EQ (folderEntries(), juce::StringArray ("Plain.zelp"));  // and nothing beside it
}

// Ceiling's stored step value is not exactly -0.3, and every decimal of it is written, while whole
// values such as -10 and 2 keep a single decimal.
TEST_F (UserPresetSaving, InexactStepValuesAreWrittenWithAllTheirDecimals)
{
    processor.setCurrentProgram (6);  // Loud Club: ceiling -0.3 on its 0.1 grid
    EXPECT_TRUE (saveAs ("Club"));

    const auto text = presetsFolder().getChildFile ("Club.zelp").loadFileAsString();
    EXPECT_TRUE (text.contains ("  <P id=\"ceiling\" v=\"-0.3000001907348633\"/>\r\n")) << text;
    EXPECT_TRUE (text.contains ("  <P id=\"threshold\" v=\"-10.0\"/>\r\n")) << text;
    EXPECT_TRUE (text.contains ("  <P id=\"mode\" v=\"2.0\"/>\r\n")) << text;
}

// The state is captured after saveAs has set the name, so loading the file after switching to
// program 5 must restore the name and every value byte for byte.
TEST_F (UserPresetSaving, SavedFileLoadsBackToTheSameState)
{
    processor.setCurrentProgram (9);
    setParameterFromPlainValue (*processor.apvts.getParameter ("ceiling"), -0.3f);
    EXPECT_TRUE (saveAs ("Round trip"));
    const auto saved = state();

    processor.setCurrentProgram (5);
    ASSERT_TRUE (bank.loadPresetFile (presetsFolder().getChildFile ("Round trip.zelp")));
    EXPECT_EQ (state(), saved);
}

// typed is the raw dialog text; fileName is the stem expected both on disk and as
// currentPresetName.
struct SaveNameCase
{
    const char* name;
    juce::String typed;
    juce::String fileName;  // empty: nothing is saved
};

class UserPresetSaveNames : public UserPresetsFixture, public ::testing::WithParamInterface<SaveNameCase> {};

TEST_P (UserPresetSaveNames, AreTrimmedAndCleanedAndStayInThePresetsFolder)
{
    const auto& c = GetParam();
    // A known name, so a refused save can be seen to leave it alone.
    bank.currentPresetName = "Before";

    const bool saved = saveAs (c.typed);

    // Every preset file anywhere in the home (other programs may leave their own files there).
    const auto everything = home.home().findChildFiles (juce::File::findFiles, true, "*.zelp");

    // An empty expected stem means the typed text cleans to nothing: no file anywhere in the home,
    // the name unchanged, and false returned.
    if (c.fileName.isEmpty())
    {
        EXPECT_TRUE (everything.isEmpty());
        EXPECT_EQ (bank.currentPresetName, juce::String ("Before"));
        EXPECT_FALSE (saved);
        return;
    }

    // Exactly one file, located in the presets folder, shows that no path part of the typed text
    // escaped; 255 bytes is the common file-name limit.
    ASSERT_EQ (everything.size(), 1);
    EXPECT_EQ (everything[0].getParentDirectory(), presetsFolder());
    EXPECT_EQ (everything[0].getFileName(), c.fileName + ".zelp");
    EXPECT_LE (everything[0].getFileName().getNumBytesAsUTF8(), 255u);
    EXPECT_EQ (bank.currentPresetName, c.fileName);
    EXPECT_TRUE (saved);
}

// Reads the bytes as UTF-8, so each multi-byte sequence in a row becomes a single character.
juce::String utf8 (const char* bytes) { return juce::String (juce::CharPointer_UTF8 (bytes)); }
// count two-byte characters, which is 2 * count bytes in UTF-8.
juce::String eAcutes (int count) { return juce::String::repeatedString (utf8 ("\xc3\xa9"), count); }

// Slashes, backslashes and the forbidden characters are dropped rather than replaced, so
// ../../escape keeps its four dots as ....escape, and surrounding blanks are trimmed. For the
// three-byte row, 100 characters are first within the 128 limit but take 300 bytes; cutting at a
// character boundary to at most 250 bytes keeps 83 characters (249 bytes), since 84 would take
// 252.
INSTANTIATE_TEST_SUITE_P (Table, UserPresetSaveNames, ::testing::Values (
    SaveNameCase { "trimmedAndCleaned",      "  Club/Night?  ", "ClubNight" },
    SaveNameCase { "onlyQuestionMarks",      "???", {} },
    SaveNameCase { "onlyBlanks",             "   ", {} },
    SaveNameCase { "empty",                  "", {} },
    SaveNameCase { "parentFolderSlash",      "../../escape", "....escape" },
    SaveNameCase { "parentFolderBackslash",  "..\\..\\escape", "....escape" },
    SaveNameCase { "absolutePath",           "/etc/passwd", "etcpasswd" },
    SaveNameCase { "justDots",               "..", ".." },
    SaveNameCase { "forbiddenCharacters",    "a\"#@,;:<>*^|b", "ab" },
    SaveNameCase { "unicodeKept",            utf8 ("Ca\xc3\xb1" "on \xe2\x88\x92" "3"), utf8 ("Ca\xc3\xb1" "on \xe2\x88\x92" "3") },
    // 240 bytes: with ".zelp" the name fits; the temporary file's name must fit as well.
    SaveNameCase { "hundredTwentyTwoByteCharacters", eAcutes (120), eAcutes (120) },
    // 128 characters (the legal-name limit) of two bytes are 256 bytes: cut to 250 at a character.
    SaveNameCase { "twoByteCharactersCutToFit",      eAcutes (200), eAcutes (125) },
    SaveNameCase { "threeByteCharactersCutToFit",    juce::String::repeatedString (utf8 ("\xe2\x88\x92"), 100), juce::String::repeatedString (utf8 ("\xe2\x88\x92"), 83) }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// With one-byte characters the 128-character cut leaves 133 bytes including .zelp, well under the
// byte cap, and the file carries the shortened name.
TEST_F (UserPresetSaving, LongNameIsShortenedTo128Characters)
{
    EXPECT_TRUE (saveAs (juce::String::repeatedString ("x", 200)));
    EXPECT_EQ (bank.currentPresetName, juce::String::repeatedString ("x", 128));
    EXPECT_TRUE (presetsFolder().getChildFile (bank.currentPresetName + ".zelp").existsAsFile());
}

// The second save replaces the first file: only one user preset is listed, and its text holds
// program 6's threshold of -10.
TEST_F (UserPresetSaving, SavingUnderAnExistingNameReplacesTheFile)
{
    EXPECT_TRUE (saveAs ("Twice"));
    processor.setCurrentProgram (6);
    EXPECT_TRUE (saveAs ("Twice"));

    EXPECT_EQ (namesOf (FactoryPresetBank::findUserPresets()), juce::StringArray ("Twice.zelp"));
    EXPECT_TRUE (presetsFolder().getChildFile ("Twice.zelp").loadFileAsString().contains ("<P id=\"threshold\" v=\"-10.0\"/>"));
}

TEST_F (UserPresetSaving, SaveIntoAReadOnlyFolderKeepsTheOldFileAndTheNameAndFails)
{
    EXPECT_TRUE (saveAs ("Kept"));
    const auto file = presetsFolder().getChildFile ("Kept.zelp");
    const auto original = file.loadFileAsString();

    processor.setCurrentProgram (6);
    bank.currentPresetName = "Before";
    // 0555 leaves the folder readable and listable but not writable, so the save must fail while
    // the old Kept.zelp still exists.
    ASSERT_EQ (chmod (presetsFolder().getFullPathName().toRawUTF8(), 0555), 0);

    {
        // The save runs within ScopedUnprivilegedFileAccess's scope, which ends before the file is
        // read back.
        ScopedUnprivilegedFileAccess unprivileged;
        EXPECT_FALSE (saveAs ("Kept"));
    }

    EXPECT_EQ (file.loadFileAsString(), original);
    EXPECT_EQ (namesOf (FactoryPresetBank::findUserPresets()), juce::StringArray ("Kept.zelp"));
    EXPECT_EQ (bank.currentPresetName, juce::String ("Before"));
}

// A full disk, as a write that fails part-way (a file size limit): the earlier file of that name
// stays byte for byte, the name stays, and nothing is left beside it.
class UserPresetSaveOnFullDisk : public UserPresetsFixture, public ::testing::WithParamInterface<rlim_t> {};

// The first save runs without a limit; the second runs under one and must fail without touching
// those bytes. folderEntries includes hidden entries, so a leftover temporary file would show.
TEST_P (UserPresetSaveOnFullDisk, KeepsTheEarlierFileWhole)
{
    EXPECT_TRUE (saveAs ("Kept"));
    const auto file = presetsFolder().getChildFile ("Kept.zelp");
    juce::MemoryBlock original;
    ASSERT_TRUE (file.loadFileAsData (original));

    processor.setCurrentProgram (6);
    bank.currentPresetName = "Before";

    bool saved = true;
    {
        // The limit holds only inside this block, so reading the file back afterwards is not
        // limited.
        ScopedFileSizeLimit fullDisk (GetParam());
        ASSERT_TRUE (fullDisk.active());
        saved = saveAs ("Kept");
    }

    EXPECT_FALSE (saved);
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, original);
    EXPECT_EQ (bank.currentPresetName, juce::String ("Before"));
    EXPECT_EQ (folderEntries(), juce::StringArray ("Kept.zelp"));
}

// 0 lets no byte be written, while 100 lets the write start and stop part-way; the lambda names
// the rows from these two values.
INSTANTIATE_TEST_SUITE_P (Table, UserPresetSaveOnFullDisk, ::testing::Values ((rlim_t) 0, (rlim_t) 100),
    [] (const auto& row) { return row.param == 0 ? std::string ("noByteFits") : std::string ("cutShortAfter100Bytes"); });
} // namespace
