#pragma once

#include <atomic>
#include <cstddef>
#include <juce_graphics/juce_graphics.h>

namespace zel
{
/** The process-wide theme flag: false (dark) at start. Written by the ScaledEditor constructor
    from the theme file and by ThemeToggle on every click; read by every painter at paint time.
    Message thread writes; atomic so it can be read anywhere. */
extern std::atomic<bool> isLightTheme;

/** The twelve named colours of one theme. */
struct Palette
{
    juce::Colour textPrimary, textSecondary, switchThumbOff, outline, cardTop, cardBottom,
                 historyBackground, switchTrackOff, controlBackground, windowBackground,
                 tickMark, knobTrack;
};

/** The palette of the current theme; the flag is read at every call, so a reference kept across
    a theme flip keeps the old theme's colours. */
const Palette& getPalette();

/** The accent pair: every accent gradient runs accent1 -> accent2. */
struct AccentColours
{
    juce::Colour accent1, accent2;
};

/** The single process-wide accent pair (kit defaults 0xFF24C9FF / 0xFFB46BFF until a product
    overwrites it through this reference). Message thread only. */
AccentColours& getAccentColours();

/** KELDA-AUDIO/ZEL under the user's documents folder, created when missing (failure ignored). */
juce::File getSettingsFolder();

/** theme.txt in the settings folder. */
juce::File getThemeFile();

/** The most bytes a theme file is read with: it holds one word. */
inline constexpr std::size_t maxThemeFileBytes = 1024;

/** Reads the theme file into isLightTheme: only a regular file (a link to one counts) of at most
    maxThemeFileBytes is read, and its trimmed text equal to "light" ignoring case gives light,
    any other text dark. A missing, unreadable, oversized or special file (a folder, a FIFO, a
    device) leaves the flag as it is. Never blocks. */
void loadThemeFile();

/** Replaces the theme file whole with "light" or "dark" for the current flag (8-bit, no BOM,
    no line end). Returns false, the previous file left whole, when the write failed. */
bool saveThemeFile();
} // namespace zel
