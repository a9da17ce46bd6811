#include "FuzzCheck.h"
#include "FuzzEntries.h"
#include "FuzzFiles.h"

#include "kit/ScaledEditor.h"
#include "tests/support/StubProcessor.h"
#include "kit/Theme.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace rirfuzz
{
namespace
{
struct OpenedEditor : zel::zel_default::ScaledEditor
{
    OpenedEditor (juce::AudioProcessor& p, juce::Component& content) : ScaledEditor (p) { setContent (&content); }
    ~OpenedEditor() override { removeChildComponent (contentComponent); }
};

// The width the file asks for, as the C library reads a number: blanks, an optional sign, then
// leading decimal digits; 1100 unless that lies within the window limits.
int expectedWidth (const juce::String& trimmedText)
{
    const char* s = trimmedText.toRawUTF8();
    while (std::isspace ((unsigned char) *s))
        ++s;
    const bool negative = *s == '-';
    if (*s == '+' || *s == '-')
        ++s;

    long long value = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        value = std::min (10 * value + (*s - '0'), 1000000000LL);   // saturates far beyond the limits
    if (negative)
        value = -value;

    return (value >= 660 && value <= 1760) ? (int) value : 1100;
}
} // namespace

void windowSizeFile (const std::uint8_t* data, std::size_t size)
{
    StubProcessor processor;
    juce::Component content;

    const auto file = zel::getSettingsFolder().getChildFile ("window_RIR-EVARE.txt");
    RIR_FUZZ_CHECK (writeBytes (file, data, size));
    const int expected = size <= zel::zel_default::ScaledEditor::maxWindowSizeFileBytes
                             ? expectedWidth (file.loadFileAsString().trim()) : 1100;

    const bool themeBefore = zel::isLightTheme.load();
    {
        OpenedEditor editor (processor, content);
        RIR_FUZZ_CHECK (editor.getWidth() == expected);
        RIR_FUZZ_CHECK (editor.getHeight() == juce::roundToInt ((float) expected * 700.0f / 1100.0f));
        RIR_FUZZ_CHECK (content.getWidth() == 1100 && content.getHeight() == 700);
    }
    zel::isLightTheme.store (themeBefore);

    // Opening and closing without a resize writes nothing back.
    juce::MemoryBlock after;
    RIR_FUZZ_CHECK (file.loadFileAsData (after));
    RIR_FUZZ_CHECK (after.getSize() == size && (size == 0 || std::memcmp (after.getData(), data, size) == 0));
}
} // namespace rirfuzz
