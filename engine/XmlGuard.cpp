#include "engine/XmlGuard.h"

#include <cstring>

namespace
{
// JUCE's parser skips a processing instruction as white space, then rolls back over it to read
// text and stops at its '<' again: a "<?" anywhere but in the leading declaration loops forever.
bool hasProcessingInstructionAfterDeclaration (const juce::String& text)
{
    const auto trimmed = text.trimStart();
    const int first = trimmed.indexOf ("<?");

    if (first < 0)
        return false;

    if (first > 0 || ! trimmed.startsWith ("<?xml"))
        return true;

    return trimmed.indexOf (2, "<?") >= 0;
}
} // namespace

bool isStrictUtf8WithoutNul (const char* bytes, std::size_t numBytes)
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    const auto* const end = p + numBytes;

    while (p < end)
    {
        const unsigned char lead = *p++;
        if (lead == 0)
            return false;
        if (lead < 0x80)
            continue;

        int extra = 0;
        unsigned int lowest = 0;
        if (lead >= 0xC2 && lead <= 0xDF)      { extra = 1; lowest = 0x80; }
        else if (lead >= 0xE0 && lead <= 0xEF) { extra = 2; lowest = 0x800; }
        else if (lead >= 0xF0 && lead <= 0xF4) { extra = 3; lowest = 0x10000; }
        else return false;

        if (end - p < extra)
            return false;

        unsigned int codePoint = lead & (0x3Fu >> extra);
        for (int i = 0; i < extra; ++i, ++p)
        {
            if ((*p & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (*p & 0x3Fu);
        }

        if (codePoint < lowest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
    }

    return true;
}

bool isSafeToParseAsXml (const juce::String& text)
{
    // The raw bytes up to the string's terminating zero: getNumBytesAsUTF8 would count the bytes
    // of the decoded characters, which differ from the stored ones where the text is broken.
    const char* const bytes = text.toRawUTF8();
    if (! isStrictUtf8WithoutNul (bytes, std::strlen (bytes)) || hasProcessingInstructionAfterDeclaration (text))
        return false;

    int markupCharacters = 0;

    // Byte-wise over UTF-8: '<' never occurs inside a multi-byte sequence.
    for (const auto* p = text.toRawUTF8(); *p != 0; ++p)
        if (*p == '<' && ++markupCharacters > maxXmlMarkupCharacters)
            return false;

    return ! text.containsIgnoreCase ("<!DOCTYPE");
}
