/*
 * Exercises the platform file helpers on a folder inside a temporary home. readRegularFile and
 * readRegularTextFile must return data only for a regular file within a byte bound.
 * replaceFileContent must write exactly the given bytes and, on failure, leave the old file whole
 * with no leftover entry. openWithDesktop must hand its text to the opener as a single argument.
 * SetUp makes the folder, and entries lists it sorted so a test can show nothing extra was left
 * behind.
 */
#include <gtest/gtest.h>

#include "platform/SafeFiles.h"
#include "support/ChildProcesses.h"
#include "support/CreatedNames.h"
#include "support/FakeOpener.h"
#include "support/FileSizeLimit.h"
#include "support/HangGuard.h"
#include "support/HostileFiles.h"
#include "support/TempHome.h"
#include "support/UnprivilegedFileAccess.h"

#include <sys/stat.h>

namespace
{
class SafeFiles : public ::testing::Test
{
protected:
    ScopedTempHome home;
    // Initialised after home, so the temporary home exists before this path is taken from it.
    juce::File folder = home.home().getChildFile ("files");

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }

    /** Every entry of the folder, hidden ones included, sorted. */
    juce::StringArray entries() const
    {
        juce::StringArray names;
        // With findFilesAndDirectories and "*", dot entries are listed too, which is how a
        // leftover temporary file would show.
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        // A case-sensitive sort gives a stable order for comparing with expected arrays.
        names.sort (false);
        return names;
    }

    static std::string bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data.toString().toStdString();
    }
};

// ---------------------------------------------------------------------------------------------
// Reading

struct ReadCase
{
    const char* name;
    const char* content;
    std::size_t maxBytes;
    bool accepted;
};
void PrintTo (const ReadCase& row, std::ostream* os) { *os << row.name; }

class RegularFileRead : public SafeFiles, public ::testing::WithParamInterface<ReadCase> {};

TEST_P (RegularFileRead, ReturnsEveryByteUpToTheBound)
{
    const auto& c = GetParam();
    const auto file = folder.getChildFile ("data.txt");
    ASSERT_TRUE (file.create());
    ASSERT_TRUE (file.appendData (c.content, std::strlen (c.content)));

    const auto read = platform::readRegularFile (file, c.maxBytes);
    ASSERT_EQ (read.has_value(), c.accepted);
    if (c.accepted)
    {
        EXPECT_EQ (read->toString().toStdString(), std::string (c.content));
    }
}

// The bound is inclusive: 8 bytes with maxBytes 8 are read, while 9 are refused. An empty file is
// accepted and reads as empty.
INSTANTIATE_TEST_SUITE_P (Table, RegularFileRead, ::testing::Values (
    ReadCase { "empty",           "",        16, true },
    ReadCase { "shortText",       "light",   16, true },
    ReadCase { "exactlyTheBound", "12345678", 8, true },
    ReadCase { "oneByteOver",     "123456789", 8, false }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST_F (SafeFiles, LinkToARegularFileIsRead)
{
    const auto target = folder.getChildFile ("target.txt");
    ASSERT_TRUE (target.replaceWithText ("1200"));
    // The link points at target.txt by absolute path, and ::symlink returns 0 on success.
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), folder.getChildFile ("link.txt").getFullPathName().toRawUTF8()), 0);

    // The link is followed, and only the entry it resolves to has to be a regular file.
    const auto read = platform::readRegularTextFile (folder.getChildFile ("link.txt"), 16);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (*read, juce::String ("1200"));
}

TEST_F (SafeFiles, TextDropsAByteOrderMarkAsLoadFileAsStringDoes)
{
    const auto file = folder.getChildFile ("bom.txt");
    ASSERT_TRUE (file.replaceWithData ("\xEF\xBB\xBFlight", 8));
    EXPECT_EQ (platform::readRegularTextFile (file, 16).value_or ("?"), juce::String ("light"));
    // The result must match the library's own loadFileAsString on the same bytes.
    EXPECT_EQ (platform::readRegularTextFile (file, 16).value_or ("?"), file.loadFileAsString());

    // A mark alone is empty text (the decoder looks past it: under AddressSanitizer a read
    // beyond the bytes shows here).
    ASSERT_TRUE (file.replaceWithData ("\xEF\xBB\xBF", 3));
    EXPECT_EQ (platform::readRegularTextFile (file, 16).value_or ("?"), juce::String());
}

// Nothing but a regular file within the bound is read, at once, and the entry stays as it was.
class RefusedEntry : public SafeFiles, public ::testing::WithParamInterface<HostileFileCase> {};

TEST_P (RefusedEntry, GivesNothingAtOnceAndStaysAsItWas)
{
    const auto& c = GetParam();
    const auto file = folder.getChildFile ("data.txt");
    // Builds the kind of entry named by the row; describeEntry captures it so any change caused by
    // the read shows up.
    ASSERT_TRUE (makeHostileFile (file, c.kind, c.content));
    const auto before = describeEntry (file);

    std::optional<juce::MemoryBlock> read;
    // Runs under runWithHangGuard with the row's name, because reading a fifo or a device could
    // block or never end.
    runWithHangGuard (c.name, [&] { read = platform::readRegularFile (file, 16); });

    EXPECT_FALSE (read.has_value());
    EXPECT_EQ (describeEntry (file), before);
}

// A fifo, a directory and a link ending at /dev/zero are not regular files; huge is refused
// through the bound of 16.
INSTANTIATE_TEST_SUITE_P (Table, RefusedEntry, ::testing::Values (
    HostileFileCase { "fifo",          HostileFile::fifo,          {} },
    HostileFileCase { "linkToDevZero", HostileFile::linkToDevZero, {} },
    HostileFileCase { "directory",     HostileFile::directory,     {} },
    HostileFileCase { "huge",          HostileFile::huge,          "1000" }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST_F (SafeFiles, FileReportingSizeZeroIsReadOnlyUpToTheBound)
{
    // /proc files are regular files that report size 0 whatever they hold: the bytes read count.
    const auto maps = juce::File ("/proc/self/maps");
    struct stat info {};
    ASSERT_EQ (::stat ("/proc/self/maps", &info), 0);
    ASSERT_TRUE (S_ISREG (info.st_mode));
    ASSERT_EQ (info.st_size, 0);

    // The read is refused with a bound of 16 even though the reported size is 0, so the bound
    // applies to the bytes actually read.
    EXPECT_FALSE (platform::readRegularFile (maps, 16).has_value());
    // 1 << 24 bytes is 16 MiB, room enough for this process's whole map.
    const auto whole = platform::readRegularFile (maps, 1 << 24);
    ASSERT_TRUE (whole.has_value());
    EXPECT_GT (whole->getSize(), 16u);
}

TEST_F (SafeFiles, MissingDanglingAndUnreadableFilesGiveNothing)
{
    EXPECT_FALSE (platform::readRegularFile (folder.getChildFile ("missing.txt"), 16).has_value());

    // A relative target that resolves inside the folder, where nowhere.txt does not exist.
    ASSERT_EQ (::symlink ("nowhere.txt", folder.getChildFile ("dangling.txt").getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE (platform::readRegularFile (folder.getChildFile ("dangling.txt"), 16).has_value());

    const auto locked = folder.getChildFile ("locked.txt");
    ASSERT_TRUE (locked.replaceWithText ("dark"));
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0), 0);
    // Mode 0 alone would not stop a privileged process, so the read is made inside
    // ScopedUnprivilegedFileAccess.
    ScopedUnprivilegedFileAccess unprivileged;
    EXPECT_FALSE (platform::readRegularFile (locked, 16).has_value());
}

// ---------------------------------------------------------------------------------------------
// Replacing

TEST_F (SafeFiles, ReplaceWritesExactlyTheBytesAndLeavesNothingElse)
{
    const auto file = folder.getChildFile ("theme.txt");
    ASSERT_TRUE (file.replaceWithText ("a much longer earlier content\r\n"));

    // The earlier content is longer and ends in CR LF, so only a full replacement leaves exactly
    // the four bytes.
    EXPECT_TRUE (platform::replaceFileContent (file, juce::String ("dark")));
    EXPECT_EQ (bytesOf (file), "dark");
    // Only the target remains, with no temporary file beside it.
    EXPECT_EQ (entries(), juce::StringArray ("theme.txt"));

    // The pointer-and-size form with zero bytes still creates an empty file.
    EXPECT_TRUE (platform::replaceFileContent (folder.getChildFile ("new.txt"), "", 0));
    EXPECT_TRUE (folder.getChildFile ("new.txt").existsAsFile());
    EXPECT_EQ (folder.getChildFile ("new.txt").getSize(), 0);
}

// A write that fails part-way (here: past a file size limit, as on a full disk) keeps the old
// file byte for byte and leaves no temporary file behind.
struct FailedWriteCase
{
    const char* name;
    rlim_t allowedBytes;
};
void PrintTo (const FailedWriteCase& row, std::ostream* os) { *os << row.name; }

class FailedReplace : public SafeFiles, public ::testing::WithParamInterface<FailedWriteCase> {};

TEST_P (FailedReplace, KeepsThePreviousFileWhole)
{
    const auto file = folder.getChildFile ("window.txt");
    ASSERT_TRUE (file.replaceWithText ("1000"));

    bool replaced = true;
    {
        ScopedFileSizeLimit limit (GetParam().allowedBytes);
        ASSERT_TRUE (limit.active());
        replaced = platform::replaceFileContent (file, juce::String ("1250 and more bytes than the limit"));
    }

    EXPECT_FALSE (replaced);
    EXPECT_EQ (bytesOf (file), "1000");
    EXPECT_EQ (entries(), juce::StringArray ("window.txt"));
}

// With 0 bytes allowed the first write fails outright; with 3 the write stops inside the 34-byte
// text.
INSTANTIATE_TEST_SUITE_P (Table, FailedReplace, ::testing::Values (
    FailedWriteCase { "noByteFits",   0 },
    FailedWriteCase { "cutShort",     3 }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST_F (SafeFiles, ReplaceIntoAReadOnlyFolderOrOverAFolderFailsAndChangesNothing)
{
    ASSERT_TRUE (folder.getChildFile ("taken").createDirectory());
    // A directory at the target path is not replaced: it stays a directory and no temporary entry
    // remains.
    EXPECT_FALSE (platform::replaceFileContent (folder.getChildFile ("taken"), juce::String ("x")));
    EXPECT_TRUE (folder.getChildFile ("taken").isDirectory());
    EXPECT_EQ (entries(), juce::StringArray ("taken"));

    // 0555 removes write permission on the folder, so nothing can be created in it; 0755 is
    // restored before the listing.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
    {
        ScopedUnprivilegedFileAccess unprivileged;
        EXPECT_FALSE (platform::replaceFileContent (folder.getChildFile ("new.txt"), juce::String ("x")));
    }
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (entries(), juce::StringArray ("taken"));
}

struct TemporaryNameCase
{
    const char* name;
    int nameBytes;  // of the target's name before ".zelp": "é"s, after an "x" when odd
};
void PrintTo (const TemporaryNameCase& row, std::ostream* os) { *os << row.name; }

class TemporaryName : public SafeFiles, public ::testing::WithParamInterface<TemporaryNameCase> {};

// What a crash between creating and renaming would leave behind.
TEST_P (TemporaryName, IsHiddenFitsAFileNameAndKeepsNoExtensionOfTheTarget)
{
    // "é" is two bytes: a cut inside it would leave half a character.
    const auto n = GetParam().nameBytes;
    // For n = 249 the stem is an x followed by 124 copies of the two-byte character, 1 + 248 = 249
    // bytes; for n = 250 it is 125 copies. With ".zelp" the longest target name is 255 bytes.
    const auto stem = juce::String (n % 2 == 0 ? "" : "x") + juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), n / 2);
    const auto target = folder.getChildFile (stem + ".zelp");
    ASSERT_EQ ((int) stem.getNumBytesAsUTF8(), n);
    ASSERT_LE ((size_t) target.getFileName().getNumBytesAsUTF8(), platform::maxFileNameBytes);

    const auto created = namesCreatedDuring (folder, [&] { EXPECT_TRUE (platform::replaceFileContent (target, juce::String ("<ZELPRESET/>"))); });

    // Exactly one name must be seen appearing during the call, and the final listing shows it is
    // gone afterwards.
    ASSERT_EQ (created.size(), 1) << created.joinIntoString ("|");
    const auto& temporary = created[0];
    EXPECT_TRUE (temporary.startsWithChar ('.')) << temporary;
    EXPECT_TRUE (temporary.endsWith (".tmp")) << temporary;
    // The target's extension must not end the temporary name, even when the name is shortened to
    // fit.
    EXPECT_FALSE (temporary.endsWithIgnoreCase (".zelp")) << temporary;
    EXPECT_LE ((size_t) temporary.getNumBytesAsUTF8(), platform::maxFileNameBytes);
    // A cut inside a two-byte character would make the name invalid UTF-8, which the odd and even
    // lengths both probe.
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (temporary.toRawUTF8(), (int) temporary.getNumBytesAsUTF8())) << temporary;
    EXPECT_EQ (entries(), juce::StringArray (target.getFileName()));
}

INSTANTIATE_TEST_SUITE_P (Table, TemporaryName, ::testing::Values (
    TemporaryNameCase { "shortName",            6 },
    TemporaryNameCase { "longestName",          250 },
    TemporaryNameCase { "longNameOtherAlignment", 249 }),
    [] (const auto& row) { return std::string (row.param.name); });

// ---------------------------------------------------------------------------------------------
// Handing a path or URL to the desktop

TEST_F (SafeFiles, OpenerGetsTheTextAsItsOneArgumentAndIsNeverLeftDefunct)
{
    FakeOpener opener (home.home());
    // The text holds a single quote, a command substitution, double quotes, a semicolon and a
    // query with &, each of which a shell would act on.
    const juce::String tricky ("/tmp/it's $(touch pwned) \"here\"; https://example.com/?a=1&b=2");

    ASSERT_TRUE (platform::openWithDesktop (tricky));

    // The opener runs as its own process, so the test polls until its record file appears.
    ASSERT_TRUE (pollUntil ([&] { return opener.record.existsAsFile(); }));
    const auto lines = opener.recordedLines();
    ASSERT_EQ (lines.size(), 3);
    // The record's first line must read 1 and the second must be the exact text.
    EXPECT_EQ (lines[0], juce::String ("1"));
    EXPECT_EQ (lines[1], tricky);
    ASSERT_TRUE (opener.waitUntilEnded());
    // Once the opener has ended no defunct child may remain, so openWithDesktop must have waited
    // for it.
    EXPECT_TRUE (defunctChildren().isEmpty()) << defunctChildren().joinIntoString (" ");

    // No file named pwned anywhere shows the command substitution never ran.
    EXPECT_TRUE (home.home().findChildFiles (juce::File::findFiles, true, "pwned").isEmpty());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

TEST_F (SafeFiles, OpenerMissingFromThePathIsReported)
{
    // PATH holds only the test folder, so no opener program can be found and openWithDesktop must
    // return false.
    ScopedEnvironmentVariable path ("PATH", folder.getFullPathName());
    EXPECT_FALSE (platform::openWithDesktop ("/tmp"));
    EXPECT_TRUE (defunctChildren().isEmpty());
}
} // namespace
