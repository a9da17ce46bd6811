#include "kit/Theme.h"

#include "platform/DocumentsFolder.h"
#include "platform/MakerFolder.h"
#include "platform/SafeFiles.h"

namespace zel
{
std::atomic<bool> isLightTheme { false };

const Palette& getPalette()
{
    // Function-local statics: built once on first use, thread-safe, constant afterwards, so a
    // reference handed out earlier stays valid and keeps its theme's values.
    static const Palette light {
        juce::Colour (0xFF121826u), // textPrimary
        juce::Colour (0xFF667085u), // textSecondary
        juce::Colour (0xFF9AA3B5u), // switchThumbOff
        juce::Colour (0xFFD6DCE8u), // outline
        juce::Colour (0xFFFFFFFFu), // cardTop
        juce::Colour (0xFFF5F7FCu), // cardBottom
        juce::Colour (0xFFF3F5FAu), // historyBackground
        juce::Colour (0xFFDDE2ECu), // switchTrackOff
        juce::Colour (0xFFEEF1F7u), // controlBackground
        juce::Colour (0xFFE7EBF3u), // windowBackground
        juce::Colour (0xFFC6CDDAu), // tickMark
        juce::Colour (0xFFDFE4EDu), // knobTrack
    };
    static const Palette dark {
        juce::Colour (0xFFE9EEF8u), // textPrimary
        juce::Colour (0xFF7C879Au), // textSecondary
        juce::Colour (0xFF4A5568u), // switchThumbOff
        juce::Colour (0xFF1C2432u), // outline
        juce::Colour (0xFF10151Fu), // cardTop
        juce::Colour (0xFF0A0D14u), // cardBottom
        juce::Colour (0xFF05080Du), // historyBackground
        juce::Colour (0xFF1A2230u), // switchTrackOff
        juce::Colour (0xFF0B1018u), // controlBackground
        juce::Colour (0xFF070A10u), // windowBackground
        juce::Colour (0xFF2B3546u), // tickMark
        juce::Colour (0xFF151C28u), // knobTrack
    };

    return isLightTheme.load() ? light : dark;
}

AccentColours& getAccentColours()
{
    static AccentColours accents { juce::Colour (0xFF24C9FFu), juce::Colour (0xFFB46BFFu) };
    return accents;
}

juce::File getSettingsFolder()
{
    // Worked out afresh on every call, so a folder removed while the program runs is made again.
    // With no documents folder the names still go onto the empty base, as with any juce::File.
    const auto folder = platform::getDocumentsFolder().getChildFile (platform::makerFolderName).getChildFile ("ZEL");
    folder.createDirectory();
    return folder;
}

juce::File getThemeFile()
{
    return getSettingsFolder().getChildFile ("theme.txt");
}

void loadThemeFile()
{
    // Only a regular file within the bound is read: a missing path, a folder, a FIFO, a device
    // and an oversized file leave the flag as it is. The text drops a UTF-8 or UTF-16 byte-order mark.
    if (const auto text = platform::readRegularTextFile (getThemeFile(), maxThemeFileBytes))
        isLightTheme.store (text->trim().equalsIgnoreCase ("light"));
}

bool saveThemeFile()
{
    // Replaced whole through a temporary file, so no reader sees half a word and a failed write
    // (a full disk) keeps the previous file.
    return platform::replaceFileContent (getThemeFile(), isLightTheme.load() ? juce::String ("light") : juce::String ("dark"));
}
} // namespace zel
