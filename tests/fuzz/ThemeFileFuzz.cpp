#include "FuzzCheck.h"
#include "FuzzEntries.h"
#include "FuzzFiles.h"

#include "kit/Theme.h"

namespace rirfuzz
{
void themeFile (const std::uint8_t* data, std::size_t size)
{
    const auto file = zel::getThemeFile();

    RIR_FUZZ_CHECK (writeBytes (file, data, size));

    // Start from the opposite of what the file should select, so a reader that leaves the flag
    // alone is caught as well as one that sets it wrongly. A file beyond the bound is not read
    // and must leave the flag alone.
    const bool namesLight = file.loadFileAsString().trim().equalsIgnoreCase ("light");
    zel::isLightTheme.store (! namesLight);
    zel::loadThemeFile();
    RIR_FUZZ_CHECK (zel::isLightTheme.load() == (size <= zel::maxThemeFileBytes ? namesLight : ! namesLight));
}
} // namespace rirfuzz
