/*
 * Checks the theme settings: where the settings folder lives, how loadThemeFile turns the bytes of
 * theme.txt into isLightTheme, what saveThemeFile writes, and which palette and accent colours
 * each theme gives. ThemeTest gives each test a fresh temporary home through ScopedTempHome and a
 * ScopedThemeRestore for the flag, so tests can set the global flag and write files freely.
 * Table-driven cases run through parameterised fixtures built on ThemeTest, and each row is
 * printed and named by its own name field.
 */
#include <gtest/gtest.h>

#include "kit/Theme.h"
#include "support/TempHome.h"
#include "support/ThemeRestore.h"

namespace
{
// Every test gets its own HOME (so its own settings folder) and leaves the theme flag as it found it.
class ThemeTest : public ::testing::Test
{
protected:
    // The folder the kit is expected to use inside the temporary home, compared against what
    // zel::getSettingsFolder returns.
    juce::File settingsFolder() const { return home.kitSettingsFolder(); }
    juce::File themeFile() const { return settingsFolder().getChildFile ("theme.txt"); }

    void writeThemeBytes (const std::string& bytes) const
    {
        // replaceWithData would delete the file for no bytes, so the file is made first.
        settingsFolder().createDirectory();
        // Deleting first means create() starts from an empty file, so no earlier content can
        // outlast the new bytes.
        themeFile().deleteFile();
        ASSERT_TRUE (themeFile().create());
        ASSERT_TRUE (themeFile().appendData (bytes.data(), bytes.size()));
        // Confirms byte-exact content, including rows with embedded zero bytes whose sizes come
        // from explicit lengths.
        ASSERT_EQ (themeFile().getSize(), (juce::int64) bytes.size());
    }

    std::string readThemeBytes() const { return ScopedTempHome::textOf (themeFile()); }

    // Declared before theme, so the home is built first and torn down last.
    ScopedTempHome home;
    ScopedThemeRestore theme;
};

TEST_F (ThemeTest, SettingsFolderIsKeldaAudioZelUnderDocumentsAndIsCreated)
{
    const auto folder = zel::getSettingsFolder();
    EXPECT_EQ (folder, settingsFolder());
    EXPECT_TRUE (folder.isDirectory());

    // Made again when it disappears while the program runs, and fine when it already exists.
    ASSERT_TRUE (home.documents().getChildFile ("KELDA-AUDIO").deleteRecursively());
    EXPECT_TRUE (zel::getSettingsFolder().isDirectory());
    EXPECT_EQ (zel::getSettingsFolder(), settingsFolder());
    EXPECT_EQ (zel::getThemeFile(), themeFile());
}

// One row of the file table: the exact bytes put in theme.txt and whether loadThemeFile must end
// on the light theme.
struct ThemeFileCase
{
    const char* name;
    std::string bytes;
    bool expectLight;
};
// Makes gtest print a failing row by its name instead of its raw bytes.
void PrintTo (const ThemeFileCase& row, std::ostream* os) { *os << row.name; }

class ThemeFileContent : public ThemeTest, public ::testing::WithParamInterface<ThemeFileCase> {};

// Each case starts from the opposite flag, so a read that does nothing cannot pass.
TEST_P (ThemeFileContent, SetsTheFlag)
{
    const auto& c = GetParam();
    writeThemeBytes (c.bytes);
    zel::isLightTheme = ! c.expectLight;

    zel::loadThemeFile();

    EXPECT_EQ (zel::isLightTheme.load(), c.expectLight);
}

// The word light is accepted in any case, with surrounding spaces, a line end or a byte-order mark
// in UTF-8 or UTF-16 little-endian. Another word, a longer word, two words, nothing, a mark alone
// or a zero byte inside the word are all rejected. The UTF-16 row passes length 12, two mark bytes
// plus five characters of two bytes each, because its literal holds zero bytes that would
// otherwise end it.
INSTANTIATE_TEST_SUITE_P (Table, ThemeFileContent, ::testing::Values (
    ThemeFileCase { "light",             "light",                           true },
    ThemeFileCase { "capitals",          "LIGHT",                           true },
    ThemeFileCase { "mixedCase",         "LiGhT",                           true },
    ThemeFileCase { "spacesAndLineEnd",  " Light \n",                       true },
    ThemeFileCase { "crLf",              "light\r\n",                       true },
    ThemeFileCase { "utf8Bom",           "\xEF\xBB\xBFlight",               true },
    ThemeFileCase { "utf16LeBom",        std::string ("\xFF\xFEl\0i\0g\0h\0t\0", 12), true },
    ThemeFileCase { "dark",              "dark",                            false },
    ThemeFileCase { "longerWord",        "lighter",                         false },
    ThemeFileCase { "twoWords",          "light dark",                      false },
    ThemeFileCase { "empty",             "",                                false },
    ThemeFileCase { "bomAlone",          "\xEF\xBB\xBF",                    false },
    ThemeFileCase { "nulInside",         std::string ("li\0ght", 6),        false }),
    [] (const auto& row) { return std::string (row.param.name); });

// The parameter is the flag before loading; both values run, so a load that leaves the flag alone
// cannot pass by chance.
class ThemeFileAbsent : public ThemeTest, public ::testing::WithParamInterface<bool> {};

TEST_P (ThemeFileAbsent, MissingFileLeavesTheFlag)
{
    zel::isLightTheme = GetParam();
    zel::loadThemeFile();
    EXPECT_EQ (zel::isLightTheme.load(), GetParam());
    EXPECT_TRUE (settingsFolder().isDirectory()); // looking for the file made the folder
}

TEST_P (ThemeFileAbsent, FolderNamedThemeTxtLeavesTheFlag)
{
    // A directory sitting at the file's path must count as no file.
    ASSERT_TRUE (themeFile().createDirectory());
    zel::isLightTheme = GetParam();
    zel::loadThemeFile();
    EXPECT_EQ (zel::isLightTheme.load(), GetParam());
}

INSTANTIATE_TEST_SUITE_P (Flag, ThemeFileAbsent, ::testing::Values (false, true),
                          [] (const auto& row) { return std::string (row.param ? "light" : "dark"); });

TEST_F (ThemeTest, SavedFileHoldsExactlyTheWordAndIsReplacedWhole)
{
    // The old content is longer than either word and carries a mark and a line end, so a write
    // that only overwrote the start would fail the size checks of 4 and 5.
    writeThemeBytes ("\xEF\xBB\xBF" "light dark and a much longer old content\r\n");

    zel::isLightTheme = false;
    zel::saveThemeFile();
    EXPECT_EQ (readThemeBytes(), "dark");
    EXPECT_EQ (themeFile().getSize(), 4);

    zel::isLightTheme = true;
    zel::saveThemeFile();
    EXPECT_EQ (readThemeBytes(), "light");
    EXPECT_EQ (themeFile().getSize(), 5);

    // What was written reads back as the same theme.
    zel::isLightTheme = false;
    zel::loadThemeFile();
    EXPECT_TRUE (zel::isLightTheme.load());
}

TEST_F (ThemeTest, SaveMakesTheSettingsFolderWhenMissing)
{
    // The fresh temporary home has no settings folder yet, and saving has to create it.
    ASSERT_FALSE (settingsFolder().exists());
    zel::isLightTheme = true;
    zel::saveThemeFile();
    EXPECT_EQ (readThemeBytes(), "light");
}

TEST_F (ThemeTest, PaletteFollowsTheFlagWhileAnEarlierReferenceKeepsItsTable)
{
    zel::isLightTheme = false;
    // getPalette returns a reference to a table chosen by the flag at the moment of the call, so
    // dark still refers to the dark table after the flag flips.
    const auto& dark = zel::getPalette();
    zel::isLightTheme = true;
    const auto& light = zel::getPalette();

    EXPECT_NE (&dark, &light);
    EXPECT_EQ (dark.cardTop, juce::Colour (0xFF10151Fu));
    EXPECT_EQ (light.cardTop, juce::Colour (0xFFFFFFFFu));

    zel::isLightTheme = false;
    // Switching back yields the same address, so the tables are fixed objects and not rebuilt on
    // each call.
    EXPECT_EQ (&zel::getPalette(), &dark);
    EXPECT_EQ (light.windowBackground, juce::Colour (0xFFE7EBF3u));
}

struct PaletteEntry
{
    const char* name;
    // A pointer to a Palette member, read through .* so one test body checks every listed colour
    // in both themes.
    juce::Colour zel::Palette::* member;
    juce::uint32 light, dark;
};
void PrintTo (const PaletteEntry& row, std::ostream* os) { *os << row.name; }

class PaletteTable : public ThemeTest, public ::testing::WithParamInterface<PaletteEntry> {};

TEST_P (PaletteTable, BothThemesHoldTheDesignColour)
{
    const auto& e = GetParam();
    zel::isLightTheme = true;
    EXPECT_EQ (zel::getPalette().*e.member, juce::Colour (e.light));
    zel::isLightTheme = false;
    EXPECT_EQ (zel::getPalette().*e.member, juce::Colour (e.dark));
}

INSTANTIATE_TEST_SUITE_P (Table, PaletteTable, ::testing::Values (
    PaletteEntry { "textPrimary",       &zel::Palette::textPrimary,       0xFF121826u, 0xFFE9EEF8u },
    PaletteEntry { "textSecondary",     &zel::Palette::textSecondary,     0xFF667085u, 0xFF7C879Au },
    PaletteEntry { "switchThumbOff",    &zel::Palette::switchThumbOff,    0xFF9AA3B5u, 0xFF4A5568u },
    PaletteEntry { "outline",           &zel::Palette::outline,           0xFFD6DCE8u, 0xFF1C2432u },
    PaletteEntry { "cardTop",           &zel::Palette::cardTop,           0xFFFFFFFFu, 0xFF10151Fu },
    PaletteEntry { "cardBottom",        &zel::Palette::cardBottom,        0xFFF5F7FCu, 0xFF0A0D14u },
    PaletteEntry { "historyBackground", &zel::Palette::historyBackground, 0xFFF3F5FAu, 0xFF05080Du },
    PaletteEntry { "switchTrackOff",    &zel::Palette::switchTrackOff,    0xFFDDE2ECu, 0xFF1A2230u },
    PaletteEntry { "controlBackground", &zel::Palette::controlBackground, 0xFFEEF1F7u, 0xFF0B1018u },
    PaletteEntry { "windowBackground",  &zel::Palette::windowBackground,  0xFFE7EBF3u, 0xFF070A10u },
    PaletteEntry { "tickMark",          &zel::Palette::tickMark,          0xFFC6CDDAu, 0xFF2B3546u },
    PaletteEntry { "knobTrack",         &zel::Palette::knobTrack,         0xFFDFE4EDu, 0xFF151C28u }),
    [] (const auto& row) { return std::string (row.param.name); });

// Plain TEST without the fixture: the defaults are read before any ScopedThemeRestore exists, and
// one is made only before the accents are written.
TEST (Accents, DefaultToTheKitPairAndAreWrittenThroughTheReference)
{
    auto& accents = zel::getAccentColours();
    EXPECT_EQ (accents.accent1, juce::Colour (0xFF24C9FFu));
    EXPECT_EQ (accents.accent2, juce::Colour (0xFFB46BFFu));

    const ScopedThemeRestore theme;
    accents.accent1 = juce::Colour (0xFFFF3D6Eu);
    accents.accent2 = juce::Colour (0xFF7A5CFFu);
    // The reference names one shared object, and writes through it are what later calls return.
    EXPECT_EQ (&zel::getAccentColours(), &accents);
    EXPECT_EQ (zel::getAccentColours().accent1, juce::Colour (0xFFFF3D6Eu));
    EXPECT_EQ (zel::getAccentColours().accent2, juce::Colour (0xFF7A5CFFu));
}

TEST (ThemeFlag, StartsDark)
{
    // Each test runs in its own process, so this sees the flag as the process starts.
    EXPECT_FALSE (zel::isLightTheme.load());
}
} // namespace
