/*
 * Tests for the code that guards the settings file at startup. checkAndMoveAside looks at whatever
 * object sits at the settings path without blocking on it. It reports the path as missing, accepts
 * the file, renames a bad object to a ".bad" sibling (or ".bad.2" when that name is taken), or
 * reports it unusable when it cannot be moved. findFault judges the raw text, isBase64Block judges
 * the stored processor state, and write replaces the file while keeping the old bytes if the disk
 * fills. Hostile files and a full disk are built for real: FIFOs, links, sparse files, deep
 * nesting, and scoped SIGALRM and RLIMIT_FSIZE guards.
 */
#include <gtest/gtest.h>

#include "app/SettingsFile.h"
#include "engine/LimitProcessor.h"
#include "support/TempHome.h"
#include "support/UnprivilegedFileAccess.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Outcome = SettingsFile::Check::Outcome;

// ASSERT failures here return only from this helper, but gtest still records them as fatal
// failures of the calling test.
void writeBytes (const juce::File& file, const std::string& bytes)
{
    auto* f = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
    ASSERT_NE (f, nullptr);
    ASSERT_EQ (std::fwrite (bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ (std::fclose (f), 0);
}

// The whole file is read into memory, so callers only use this on regular files of known, small
// size.
std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.toString().toStdString();
}

/** A settings document as the framework writes it, with a filterState value of our choosing. */
std::string settingsWithState (const std::string& filterState)
{
    // filterState is spliced in unescaped, so a case can place any text, including a malformed
    // size prefix, exactly where the framework would read the state.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
           "  <VALUE name=\"audioSetup\">\n"
           "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioDeviceRate=\"48000.0\"/>\n"
           "  </VALUE>\n"
           "  <VALUE name=\"shouldMuteInput\" val=\"0\"/>\n"
           "  <VALUE name=\"filterState\" val=\"" + filterState + "\"/>\n"
           "  <VALUE name=\"windowX\" val=\"40\"/>\n"
           "</PROPERTIES>\n";
}

/** A real state block of the processor, as the framework stores it. */
juce::String processorState()
{
    LimitProcessor processor;
    // Program 3 is chosen so that AcceptedFileGivesTheFrameworkItsState can compare the restored
    // preset name with that of program 3.
    processor.setCurrentProgram (3);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state.toBase64Encoding();
}

/** The application's options with PropertiesFile saving by itself, as the stock standalone had it. */
juce::PropertiesFile::Options frameworkOptions()
{
    auto options = SettingsFile::getOptions();
    // getOptions sets doNotSave, as PropertiesFileNeverSavesByItself checks, so it is cleared here
    // to let PropertiesFile::save write the file.
    options.doNotSave = false;
    return options;
}

/** Writes a settings file through JUCE's PropertiesFile itself, as the stock standalone did. */
void writeWithPropertiesFile (const juce::File& file)
{
    juce::PropertiesFile properties (file, frameworkOptions());
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    setup.setAttribute ("audioDeviceRate", 48000.0);
    properties.setValue ("audioSetup", &setup);
    properties.setValue ("filterState", processorState());
    properties.setValue ("shouldMuteInput", false);
    properties.setValue ("windowX", 40);
    // The angle brackets, ampersand and quotes make the framework write escaped attribute text, so
    // an accepted file must include escaping.
    properties.setValue ("lastStateFile", "/home/user/Documents/a <b> & \"c\".state");
    ASSERT_TRUE (properties.save());
}

/** Nested elements: levels times "<a>" inside a VALUE, and as many closing tags. */
std::string nested (int levels)
{
    // Each level adds seven bytes to a 49-byte frame: 9000 levels give 63049 bytes, which is under
    // the 65536 limit and leaves the depth check to refuse it, while 30000 levels give 210049
    // bytes and hit the size check first.
    std::string text = "<PROPERTIES><VALUE name=\"x\">";
    for (int i = 0; i < levels; ++i) text += "<a>";
    for (int i = 0; i < levels; ++i) text += "</a>";
    return text + "</VALUE></PROPERTIES>";
}

/** Ends the test process with a message if the code under test blocks (on a FIFO's open(), say)
    instead of letting it hang until the test runner's timeout. Not a timing check: anything
    that does not block finishes many orders of magnitude sooner. */
struct ScopedHangGuard
{
    ScopedHangGuard()
    {
        // The handler calls only write and _Exit, which are safe to use inside a signal handler;
        // the process then ends with status 3.
        std::signal (SIGALRM, [] (int)
        {
            // sizeof counts the terminating NUL, which the write below leaves out.
            static const char message[] = "blocked in the settings-file check\n";
            (void) ::write (2, message, sizeof (message) - 1);
            std::_Exit (3);
        });
        ::alarm (60);
    }
    // Cancels the pending alarm, so a check that returned in time never triggers the handler.
    ~ScopedHangGuard() { ::alarm (0); }
};

struct FileCase
{
    const char* name;
    void (*make) (const juce::File& settings);
    Outcome expected;
    const char* faultWords;   // a part of the fault; empty when accepted
};

std::ostream& operator<< (std::ostream& os, const FileCase& c) { return os << c.name; }

class SettingsFileReader : public ::testing::TestWithParam<FileCase>
{
protected:
    ScopedTempHome home;
    juce::File settings = SettingsFile::getOptions().getDefaultFile();

    // Creates the .config folder, so each case's make can put its object straight at the settings
    // path.
    void SetUp() override { ASSERT_TRUE (settings.getParentDirectory().createDirectory()); }
};

// Each kind of file the settings path may hold: the check returns (never blocks), refuses what
// the framework cannot read safely, moves it aside whole (the same file system object, so no
// byte is lost) and leaves the path free for a fresh start; a good file stays as it was, and the
// framework then reads it.
TEST_P (SettingsFileReader, IsCheckedWithoutBlockingAndKeptOrMovedAsideWhole)
{
    const auto& c = GetParam();
    c.make (settings);
    const auto path = settings.getFullPathName().toStdString();

    struct stat before {};
    // lstat records the link itself rather than its target, so a moved link can be compared as the
    // same object later.
    ASSERT_EQ (::lstat (path.c_str(), &before), 0);
    // Bytes are captured only for regular files under 1 MiB (1 << 20). This skips the 1 GiB sparse
    // file, FIFOs (whose open could block), directories and links.
    const auto bytesBefore = S_ISREG (before.st_mode) && before.st_size < 1 << 20 ? readBytes (settings) : std::string();

    SettingsFile::Check check;
    {
        ScopedHangGuard hangGuard;
        // The guard's scope covers only the check, so the alarm is cancelled as soon as the check
        // returns.
        check = SettingsFile::checkAndMoveAside (settings);
    }

    EXPECT_EQ (check.outcome, c.expected);
    EXPECT_TRUE (check.fault.contains (c.faultWords)) << check.fault;
    EXPECT_EQ (check.fault.isEmpty(), c.expected == Outcome::accepted);

    // An accepted file stays at the settings path; every moved-aside case in this table expects
    // the first ".bad" name, because no earlier one exists.
    const auto kept = c.expected == Outcome::accepted ? settings : settings.getSiblingFile ("RIR-EVARE.settings.bad");
    EXPECT_EQ (check.keptAs, c.expected == Outcome::movedAside ? kept : juce::File());

    struct stat after {};
    ASSERT_EQ (::lstat (kept.getFullPathName().toRawUTF8(), &after), 0);
    // The same inode, device and mode prove a rename of the original object rather than a copy;
    // this holds even for a FIFO or a link.
    EXPECT_EQ (after.st_ino, before.st_ino);
    EXPECT_EQ (after.st_dev, before.st_dev);
    EXPECT_EQ (after.st_mode, before.st_mode);
    if (! bytesBefore.empty())
    {
        EXPECT_EQ (readBytes (kept), bytesBefore);
    }

    if (c.expected == Outcome::movedAside)
    {
        // After a move the settings path must be empty, with lstat failing with ENOENT, so the
        // next start begins fresh.
        EXPECT_NE (::lstat (path.c_str(), &after), 0);
        EXPECT_EQ (errno, ENOENT);
    }

    // What the application does next: the framework's PropertiesFile on the path.
    juce::PropertiesFile properties (settings, SettingsFile::getOptions());
    // The framework finds properties only in an accepted file; after a move it opens an absent
    // path and reads none.
    EXPECT_EQ (properties.getAllProperties().size() > 0, c.expected == Outcome::accepted);
}

INSTANTIATE_TEST_SUITE_P (Table, SettingsFileReader, ::testing::Values (
    FileCase { "fifo", [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0644), 0); },
               Outcome::movedAside, "is a FIFO" },
    FileCase { "linkToDevZero", [] (const juce::File& f) { ASSERT_EQ (::symlink ("/dev/zero", f.getFullPathName().toRawUTF8()), 0); },
               Outcome::movedAside, "is a device" },
    FileCase { "directory", [] (const juce::File& f) { ASSERT_TRUE (f.getChildFile ("inside").create()); },
               Outcome::movedAside, "is a directory" },
    FileCase { "danglingLink", [] (const juce::File& f) { ASSERT_EQ (::symlink ("nowhere", f.getFullPathName().toRawUTF8()), 0); },
               Outcome::movedAside, "cannot be examined" },
    FileCase { "huge", [] (const juce::File& f)
               {
                   writeBytes (f, settingsWithState ("0."));
                   // The file's 1 GiB size exists only in metadata, so the size check must refuse
                   // it without reading it.
                   ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), (off_t) 1 << 30), 0);  // sparse
               },
               Outcome::movedAside, "is larger than 65536 bytes" },
    FileCase { "nested30000Levels", [] (const juce::File& f) { writeBytes (f, nested (30000)); },
               Outcome::movedAside, "is larger than" },
    FileCase { "nested9000LevelsWithinTheSize", [] (const juce::File& f) { writeBytes (f, nested (9000)); },
               Outcome::movedAside, "nested too deeply" },
    FileCase { "sizePrefixMinusOne", [] (const juce::File& f) { writeBytes (f, settingsWithState ("-1.AAAA")); },
               Outcome::movedAside, "filterState" },
    FileCase { "sizePrefix2147483648", [] (const juce::File& f) { writeBytes (f, settingsWithState ("2147483648.A")); },
               Outcome::movedAside, "filterState" },
    FileCase { "sizePrefix4294967295", [] (const juce::File& f) { writeBytes (f, settingsWithState ("4294967295.A")); },
               Outcome::movedAside, "filterState" },
    FileCase { "dataLongerThanItsPrefix", [] (const juce::File& f) { writeBytes (f, settingsWithState ("1.AAAAAAAAAAAA")); },
               Outcome::movedAside, "filterState" },
    FileCase { "textBeforeAnElement", [] (const juce::File& f)
               {
                   // The text "x" comes before the MIDIINPUT element inside DEVICESETUP, which
                   // puts mixed content inside a known element.
                   writeBytes (f, "<PROPERTIES><VALUE name=\"audioSetup\"><DEVICESETUP>x<MIDIINPUT><a/></MIDIINPUT></DEVICESETUP></VALUE></PROPERTIES>");
               },
               Outcome::movedAside, "both text and elements" },
    FileCase { "notXml", [] (const juce::File& f) { writeBytes (f, "this is not xml"); },
               Outcome::movedAside, "not an XML document" },
    FileCase { "empty", [] (const juce::File& f) { writeBytes (f, ""); },
               Outcome::movedAside, "not an XML document" },
    FileCase { "writtenByTheFramework", [] (const juce::File& f) { writeWithPropertiesFile (f); },
               Outcome::accepted, "" },
    FileCase { "linkToAGoodFile", [] (const juce::File& f)
               {
                   const auto target = f.getSiblingFile ("elsewhere.settings");
                   writeWithPropertiesFile (target);
                   // The relative link target resolves against the link's own folder, so it points
                   // at the sibling written just above.
                   ASSERT_EQ (::symlink ("elsewhere.settings", f.getFullPathName().toRawUTF8()), 0);
               },
               Outcome::accepted, "" }),
    [] (const auto& row) { return std::string (row.param.name); });

class SettingsFileCheck : public ::testing::Test
{
protected:
    ScopedTempHome home;
    juce::File settings = SettingsFile::getOptions().getDefaultFile();

    void SetUp() override { ASSERT_TRUE (settings.getParentDirectory().createDirectory()); }
};

TEST_F (SettingsFileCheck, IsTheStockStandalonesFile)
{
    EXPECT_EQ (settings, home.home().getChildFile (".config/RIR-EVARE.settings"));
}

TEST_F (SettingsFileCheck, MissingFileIsNoFault)
{
    // A missing file is not a fault and is not treated as one, so nothing is renamed and no ".bad"
    // file appears.
    const auto check = SettingsFile::checkAndMoveAside (settings);
    EXPECT_EQ (check.outcome, Outcome::missing);
    EXPECT_TRUE (check.fault.isEmpty());
    EXPECT_FALSE (settings.getSiblingFile ("RIR-EVARE.settings.bad").exists());
}

TEST_F (SettingsFileCheck, AcceptedFileGivesTheFrameworkItsState)
{
    writeWithPropertiesFile (settings);
    ASSERT_EQ (SettingsFile::checkAndMoveAside (settings).outcome, Outcome::accepted);

    // This reads the file back through the framework and restores the state into a fresh
    // processor, proving the accepted file carries usable state and not just text that passes the
    // check.
    juce::PropertiesFile properties (settings, SettingsFile::getOptions());
    juce::MemoryBlock state;
    ASSERT_TRUE (state.fromBase64Encoding (properties.getValue ("filterState")));
    LimitProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.presetBank.currentPresetName, LimitProcessor().getProgramName (3));
}

TEST_F (SettingsFileCheck, ASecondRefusedFileNeverReplacesTheFirst)
{
    const auto first = settings.getSiblingFile ("RIR-EVARE.settings.bad");
    const auto second = settings.getSiblingFile ("RIR-EVARE.settings.bad.2");
    writeBytes (first, "the first refused file");
    // A size prefix of -1 is refused, so this file must be moved; the existing ".bad" name forces
    // the suffix ".2".
    writeBytes (settings, settingsWithState ("-1.AAAA"));

    const auto check = SettingsFile::checkAndMoveAside (settings);

    EXPECT_EQ (check.outcome, Outcome::movedAside);
    EXPECT_EQ (check.keptAs, second);
    EXPECT_EQ (readBytes (first), "the first refused file");
    EXPECT_EQ (readBytes (second), settingsWithState ("-1.AAAA"));
    EXPECT_FALSE (settings.exists());
}

TEST_F (SettingsFileCheck, AFileThatCannotBeMovedIsLeftAloneAndUnusable)
{
    writeBytes (settings, settingsWithState ("4294967295.A"));
    const auto folder = settings.getParentDirectory().getFullPathName();
    // Removing write permission on the folder makes the rename fail, which leads to the unusable
    // outcome.
    ASSERT_EQ (::chmod (folder.toRawUTF8(), 0555), 0);

    SettingsFile::Check check;
    {
        ScopedUnprivilegedFileAccess unprivileged;
        check = SettingsFile::checkAndMoveAside (settings);
    }
    // Restored right after the check, so the folder is writable again before the test ends.
    ASSERT_EQ (::chmod (folder.toRawUTF8(), 0755), 0);

    EXPECT_EQ (check.outcome, Outcome::unusable);
    EXPECT_TRUE (check.fault.contains ("filterState")) << check.fault;
    // The refused file stays byte for byte where it was, and no ".bad" file is created.
    EXPECT_EQ (readBytes (settings), settingsWithState ("4294967295.A"));
    EXPECT_FALSE (settings.getSiblingFile ("RIR-EVARE.settings.bad").exists());
}

TEST_F (SettingsFileCheck, PropertiesFileNeverSavesByItself)
{
    const auto options = SettingsFile::getOptions();
    EXPECT_TRUE (options.doNotSave);

    juce::PropertiesFile properties (settings, options);
    properties.setValue ("windowX", 12);
    // With doNotSave set, save reports failure and writes nothing, so only SettingsFile::write
    // ever creates the file.
    EXPECT_FALSE (properties.save());
    EXPECT_FALSE (settings.exists());
}

TEST_F (SettingsFileCheck, WriteGivesTheBytesOfTheFrameworksOwnSave)
{
    const auto framework = settings.getSiblingFile ("framework.settings");
    writeWithPropertiesFile (framework);
    juce::PropertiesFile properties (framework, SettingsFile::getOptions());

    // write must produce exactly the bytes of the framework's own save, and the result must then
    // pass the check.
    ASSERT_TRUE (SettingsFile::write (properties, settings));

    EXPECT_EQ (readBytes (settings), readBytes (framework));
    EXPECT_EQ (SettingsFile::checkAndMoveAside (settings).outcome, Outcome::accepted);
}

/** While alive, no file of this process may grow beyond roomBytes: a write that would cross the
    limit is cut short there (or fails at it, SIGXFSZ ignored), as on a disk with that much room
    left. Restores the previous limit and signal disposition. */
struct ScopedFileSizeLimit
{
    explicit ScopedFileSizeLimit (rlim_t roomBytes)
    {
        // With SIGXFSZ ignored, a write past the limit is cut short or fails with an error instead
        // of killing the test process.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &previous);
        // Only the soft limit changes. Lowering the hard limit could not be undone without
        // privilege, and the destructor could then not restore the previous limit.
        rlimit limit { roomBytes, previous.rlim_max };
        ::setrlimit (RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

// Why the application writes the file itself: the framework's save does not notice a short
// write and puts the truncated file in place of the good one.
TEST_F (SettingsFileCheck, FrameworksOwnSaveTruncatesTheFileOnAShortWrite)
{
    writeWithPropertiesFile (settings);
    juce::PropertiesFile properties (settings, frameworkOptions());
    properties.setValue ("windowX", 123);

    bool saved = false;
    {
        // A 100-byte limit is far smaller than the file the framework writes.
        ScopedFileSizeLimit limit (100);
        saved = properties.save();
    }

    // The framework reports success although it left only the first 100 bytes in place of the good
    // file.
    EXPECT_TRUE (saved);
    EXPECT_EQ (settings.getSize(), 100);
}

struct DiskCase
{
    const char* name;
    // Each function maps the size of the complete new file to a room that is too small for it.
    rlim_t (*room) (rlim_t fileBytes);   // the room left on the disk for a file of that size
};

std::ostream& operator<< (std::ostream& os, const DiskCase& c) { return os << c.name; }

class SettingsFileOnAFullDisk : public SettingsFileCheck,
                                public ::testing::WithParamInterface<DiskCase> {};

// A write that runs out of room leaves the previous file byte for byte, and no partial file
// beside it; with room again, the same write succeeds.
TEST_P (SettingsFileOnAFullDisk, WriteLeavesThePreviousFileAsItWas)
{
    writeWithPropertiesFile (settings);
    const auto before = readBytes (settings);

    juce::PropertiesFile properties (settings, SettingsFile::getOptions());
    properties.setValue ("windowX", 123);
    const auto scratch = settings.getSiblingFile ("scratch");
    // Writing the new contents to a scratch file first measures their exact size. Deleting it
    // afterwards leaves only the settings file in the folder.
    ASSERT_TRUE (SettingsFile::write (properties, scratch));
    const auto fileBytes = (rlim_t) scratch.getSize();
    ASSERT_TRUE (scratch.deleteFile());

    bool written = true;
    {
        // The cases give 0 bytes, half the file, or all but one byte, so every write runs short at
        // a different point.
        ScopedFileSizeLimit limit (GetParam().room (fileBytes));
        written = SettingsFile::write (properties, settings);
    }

    EXPECT_FALSE (written);
    EXPECT_EQ (readBytes (settings), before);
    // Exactly one visible entry, the settings file, means no partial file was left beside it.
    EXPECT_EQ (settings.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // The pattern ".*" looks for hidden files, so a leftover hidden file would also fail this
    // check.
    EXPECT_EQ (settings.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);

    // Once the limit is gone, the same properties are written in full and read back.
    ASSERT_TRUE (SettingsFile::write (properties, settings));
    EXPECT_EQ (juce::PropertiesFile (settings, SettingsFile::getOptions()).getIntValue ("windowX"), 123);
}

INSTANTIATE_TEST_SUITE_P (Table, SettingsFileOnAFullDisk, ::testing::Values (
    DiskCase { "noRoom",            [] (rlim_t) -> rlim_t { return 0; } },
    DiskCase { "roomForHalf",       [] (rlim_t bytes) -> rlim_t { return bytes / 2; } },
    DiskCase { "roomForAllButOne",  [] (rlim_t bytes) -> rlim_t { return bytes - 1; } }),
    [] (const auto& row) { return std::string (row.param.name); });

struct TextCase
{
    const char* name;
    std::string bytes;
    // Unlike FileCase, an accepted text is marked with nullptr rather than an empty string.
    const char* faultWords;   // a part of the fault; nullptr when the text passes
};

std::ostream& operator<< (std::ostream& os, const TextCase& c) { return os << c.name; }

class SettingsText : public ::testing::TestWithParam<TextCase> {};

TEST_P (SettingsText, PassesExactlyWhenTheFrameworkCanReadItSafely)
{
    const auto& c = GetParam();
    // The explicit size passes embedded NUL bytes to findFault; the nulByte case has 15 bytes, and
    // one NUL comes before the final "x".
    const auto fault = SettingsFile::findFault (c.bytes.data(), c.bytes.size());

    if (c.faultWords == nullptr)
        EXPECT_TRUE (fault.isEmpty()) << fault;
    else
        EXPECT_TRUE (fault.isNotEmpty() && fault.contains (c.faultWords)) << "fault: " << fault;
}

// The cases built with std::string(pointer, length) keep their NUL bytes, which a plain literal
// would cut off at the first NUL.
INSTANTIATE_TEST_SUITE_P (Table, SettingsText, ::testing::Values (
    TextCase { "frameworkLayout", settingsWithState ("3.AAAA"), nullptr },
    TextCase { "noState", "<PROPERTIES><VALUE name=\"windowX\" val=\"1\"/></PROPERTIES>", nullptr },
    TextCase { "emptyState", settingsWithState (""), nullptr },
    TextCase { "byteOrderMark", "\xEF\xBB\xBF" + settingsWithState ("0."), nullptr },
    TextCase { "stateAsChildElement", "<PROPERTIES><VALUE name=\"filterState\"><X a=\"1.A\"/></VALUE></PROPERTIES>", "filterState" },
    TextCase { "repeatedStateOneBad", "<PROPERTIES><VALUE name=\"filterState\" val=\"0.\"/><VALUE name=\"filterState\" val=\"-1.A\"/></PROPERTIES>", "filterState" },
    TextCase { "binaryForm", std::string ("PROP\x01\0\0\0", 8), "UTF-8" },
    TextCase { "nulByte", std::string ("<PROPERTIES/>\0x", 15), "UTF-8" },
    TextCase { "brokenUtf8", "<PROPERTIES><VALUE name=\"\xC3(\" val=\"1\"/></PROPERTIES>", "UTF-8" },
    TextCase { "lowerCaseRoot", "<properties/>", "root" },
    TextCase { "lowerCaseValue", "<PROPERTIES><value name=\"filterState\" val=\"-1.A\"/></PROPERTIES>", "<value>" },
    TextCase { "otherRoot", "<RIREVARE/>", "root" },
    TextCase { "documentType", "<!DOCTYPE PROPERTIES SYSTEM \"/dev/zero\"><PROPERTIES/>", "not safe" },
    TextCase { "processingInstruction", "<PROPERTIES><?x?></PROPERTIES>", "not safe" },
    TextCase { "textThenElementInAValue", "<PROPERTIES><VALUE name=\"x\"><a>t<b><c/></b></a></VALUE></PROPERTIES>", "both text and elements" },
    TextCase { "mixedContentDeepDown", "<PROPERTIES><Q><a><b>t<c/></b></a></Q></PROPERTIES>", "both text and elements" },
    TextCase { "textOnlyElements", "<PROPERTIES><VALUE name=\"x\"><a>t</a></VALUE></PROPERTIES>", nullptr },
    TextCase { "unclosed", "<PROPERTIES><VALUE name=\"a\" val=\"1\">", "well-formed" },
    TextCase { "textOnly", "  \n", "not an XML document" },
    TextCase { "fiveByteLead", "\xF9\x44\x8A", "UTF-8" },
    TextCase { "truncatedSequenceAtTheEnd", "<PROPERTIES/>\xE2\x82", "UTF-8" }),
    [] (const auto& row) { return std::string (row.param.name); });

struct BlockCase
{
    const char* name;
    const char* text;
    bool isBlock;
};

std::ostream& operator<< (std::ostream& os, const BlockCase& c) { return os << c.name; }

class Base64Block : public ::testing::TestWithParam<BlockCase> {};

TEST_P (Base64Block, MatchesWhatMemoryBlockWrites)
{
    // Each text has the form "<byte count>.<data>", as MemoryBlock::toBase64Encoding writes it,
    // and is checked against maxStateBytes.
    EXPECT_EQ (SettingsFile::isBase64Block (GetParam().text, SettingsFile::maxStateBytes), GetParam().isBlock);
}

// The count must be plain decimal digits with no sign or space, must stay within the bound, and
// must match the length of the data. "3.AAAA" passes, while "3.AAA" and "1.AAAA" fail. '+' and '.'
// belong to the data alphabet, as "4.abc+.A" shows, but '/' does not.
INSTANTIATE_TEST_SUITE_P (Table, Base64Block, ::testing::Values (
    BlockCase { "threeBytes",            "3.AAAA",         true },
    BlockCase { "fourBytes",             "4.abc+.A",       true },
    BlockCase { "emptyBlock",            "0.",             true },
    BlockCase { "leadingZeros",          "003.AAAA",       true },
    BlockCase { "minusOne",              "-1.AAAA",        false },
    BlockCase { "twoToThe31",            "2147483648.A",   false },
    BlockCase { "twoToThe32MinusOne",    "4294967295.A",   false },
    BlockCase { "overTheStateBound",     "16385.A",        false },
    BlockCase { "dataTooLong",           "1.AAAA",         false },
    BlockCase { "dataTooShort",          "3.AAA",          false },
    BlockCase { "plusSign",              "+3.AAAA",        false },
    BlockCase { "leadingSpace",          " 3.AAAA",        false },
    BlockCase { "noSize",                ".AAAA",          false },
    BlockCase { "noDot",                 "3AAAA",          false },
    BlockCase { "rfcAlphabet",           "3.AA/A",         false },
    BlockCase { "tooManyDigits",         "0000000003.AAAA", false }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (Base64BlockRoundTrip, EveryBlockMemoryBlockWritesUpToTheBoundPasses)
{
    // A fixed seed makes the random blocks the same on every run.
    juce::Random random (7);
    // The sizes run from a single byte up to the bound itself, which must still pass.
    for (const int size : { 1, 2, 3, 5, 64, 1000, (int) SettingsFile::maxStateBytes })
    {
        juce::MemoryBlock block ((size_t) size);
        random.fillBitsRandomly (block.getData(), block.getSize());
        EXPECT_TRUE (SettingsFile::isBase64Block (block.toBase64Encoding(), SettingsFile::maxStateBytes)) << size;
    }

    // The block's contents do not matter here, because its size prefix alone is one byte over the
    // bound.
    juce::MemoryBlock over ((size_t) SettingsFile::maxStateBytes + 1);
    EXPECT_FALSE (SettingsFile::isBase64Block (over.toBase64Encoding(), SettingsFile::maxStateBytes));
}
} // namespace
