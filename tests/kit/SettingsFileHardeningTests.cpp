#include <gtest/gtest.h>

#include "TestProcessor.h"
#include "kit/ScaledEditor.h"
#include "kit/Theme.h"
#include "support/FileSizeLimit.h"
#include "support/HangGuard.h"
#include "support/HostileFiles.h"
#include "support/TempHome.h"

namespace
{
// The kit's two settings files against what a careless user or a hostile environment puts in
// their place, and against a disk that fills up while they are written.
class SettingsFileHardening : public ::testing::Test
{
protected:
    ~SettingsFileHardening() override { zel::isLightTheme = savedFlag; }

    juce::File settingsFolder() const { return home.documents().getChildFile ("KELDA-AUDIO").getChildFile ("ZEL"); }
    juce::File themeFile() const { return settingsFolder().getChildFile ("theme.txt"); }
    juce::File windowFile() const { return settingsFolder().getChildFile ("window_RIR-EVARE.txt"); }

    static std::string bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data.toString().toStdString();
    }

    /** Every entry of the settings folder, hidden ones included, sorted. */
    juce::StringArray settingsEntries() const
    {
        juce::StringArray names;
        for (const auto& f : settingsFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    ScopedTempHome home;
    bool savedFlag = zel::isLightTheme.load();
};

/** An editor whose content is handed over (and the window file read) only when open is called. */
class OpeningEditor : public zel::zel_default::ScaledEditor
{
public:
    using ScaledEditor::ScaledEditor;
    ~OpeningEditor() override { removeChildComponent (contentComponent); }

    void open (juce::Component& content) { setContent (&content); }
};

// ---------------------------------------------------------------------------------------------
// The theme file

struct ThemeHostileCase
{
    HostileFileCase file;
    bool expectLight;  // starting from light
};
void PrintTo (const ThemeHostileCase& row, std::ostream* os) { *os << row.file.name; }

class ThemeFileHostile : public SettingsFileHardening, public ::testing::WithParamInterface<ThemeHostileCase> {};

TEST_P (ThemeFileHostile, IsReadAtOnceKeepsTheFlagAndLosesNothing)
{
    const auto& c = GetParam();
    ASSERT_TRUE (makeHostileFile (themeFile(), c.file.kind, c.file.content));
    const auto before = describeEntry (themeFile());
    zel::isLightTheme = true;

    runWithHangGuard (c.file.name, [] { zel::loadThemeFile(); });

    EXPECT_EQ (zel::isLightTheme.load(), c.expectLight);
    EXPECT_EQ (describeEntry (themeFile()), before);
}

INSTANTIATE_TEST_SUITE_P (Table, ThemeFileHostile, ::testing::Values (
    ThemeHostileCase { { "fifo",          HostileFile::fifo,          {} },     true },
    ThemeHostileCase { { "linkToDevZero", HostileFile::linkToDevZero, {} },     true },
    ThemeHostileCase { { "directory",     HostileFile::directory,     {} },     true },
    // Not read at all: the word inside does not count.
    ThemeHostileCase { { "huge",          HostileFile::huge,          "dark" }, true },
    // A regular file with any text but "light" selects dark: that is the file's rule.
    ThemeHostileCase { { "badContent",    HostileFile::badContent,    std::string ("\x89PNG\r\n\x1a\n\0\0", 10) }, false }),
    [] (const auto& row) { return std::string (row.param.file.name); });

struct FullDiskCase
{
    const char* name;
    rlim_t allowedBytes;
};
void PrintTo (const FullDiskCase& row, std::ostream* os) { *os << row.name; }

const auto fullDiskCases = ::testing::Values (FullDiskCase { "noByteFits", 0 }, FullDiskCase { "cutShortAfterOneByte", 1 });
const auto fullDiskCaseName = [] (const auto& row) { return std::string (row.param.name); };

class ThemeFileOnFullDisk : public SettingsFileHardening, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P (ThemeFileOnFullDisk, KeepsThePreviousFileWhole)
{
    zel::isLightTheme = true;
    ASSERT_TRUE (zel::saveThemeFile());
    ASSERT_EQ (bytesOf (themeFile()), "light");

    zel::isLightTheme = false;
    bool saved = true;
    {
        ScopedFileSizeLimit fullDisk (GetParam().allowedBytes);
        ASSERT_TRUE (fullDisk.active());
        saved = zel::saveThemeFile();
    }

    EXPECT_FALSE (saved);
    EXPECT_EQ (bytesOf (themeFile()), "light");
    EXPECT_EQ (settingsEntries(), juce::StringArray ("theme.txt"));
}

INSTANTIATE_TEST_SUITE_P (Table, ThemeFileOnFullDisk, fullDiskCases, fullDiskCaseName);

// ---------------------------------------------------------------------------------------------
// The window-size file

class WindowFileHostile : public SettingsFileHardening, public ::testing::WithParamInterface<HostileFileCase> {};

// The window opens at the design size, and closing it without a resize leaves the entry as it was.
TEST_P (WindowFileHostile, IsReadAtOnceOpensAtTheDesignSizeAndLosesNothing)
{
    const auto& c = GetParam();
    ASSERT_TRUE (makeHostileFile (windowFile(), c.kind, c.content));
    const auto before = describeEntry (windowFile());

    TestProcessor processor;
    juce::Component content;
    {
        OpeningEditor editor (processor);
        runWithHangGuard (c.name, [&] { editor.open (content); });
        EXPECT_EQ (editor.getWidth(), 1100);
        EXPECT_EQ (editor.getHeight(), 700);
    }

    EXPECT_EQ (describeEntry (windowFile()), before);
}

INSTANTIATE_TEST_SUITE_P (Table, WindowFileHostile, ::testing::Values (
    HostileFileCase { "fifo",          HostileFile::fifo,          {} },
    HostileFileCase { "linkToDevZero", HostileFile::linkToDevZero, {} },
    HostileFileCase { "directory",     HostileFile::directory,     {} },
    HostileFileCase { "huge",          HostileFile::huge,          "1500" },
    HostileFileCase { "badContent",    HostileFile::badContent,    std::string ("\x89PNG\r\n\x1a\n\0\0", 10) }),
    [] (const auto& row) { return std::string (row.param.name); });

class WindowFileOnFullDisk : public SettingsFileHardening, public ::testing::WithParamInterface<FullDiskCase> {};

// Both writes, the delayed one and the one on closing, keep the previous file when the disk is full.
TEST_P (WindowFileOnFullDisk, KeepsThePreviousFileWhole)
{
    settingsFolder().createDirectory();
    ASSERT_TRUE (windowFile().replaceWithText ("1000"));

    TestProcessor processor;
    juce::Component content;
    {
        // Declared first, so the limit still holds while the editor closes.
        ScopedFileSizeLimit fullDisk (GetParam().allowedBytes);
        ASSERT_TRUE (fullDisk.active());

        OpeningEditor editor (processor);
        editor.open (content);
        ASSERT_EQ (editor.getWidth(), 1000);

        editor.setSize (1250, 795);
        for (int i = 0; i < zel::zel_default::ScaledEditor::widthSaveDelayTicks; ++i)
            editor.timerCallback();
        EXPECT_EQ (bytesOf (windowFile()), "1000");

        editor.setSize (1300, 827);  // pending again: written on closing
    }

    EXPECT_EQ (bytesOf (windowFile()), "1000");
    EXPECT_EQ (settingsEntries(), juce::StringArray ("window_RIR-EVARE.txt"));
}

INSTANTIATE_TEST_SUITE_P (Table, WindowFileOnFullDisk, fullDiskCases, fullDiskCaseName);
} // namespace
