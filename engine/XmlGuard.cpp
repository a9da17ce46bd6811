#include "engine/XmlGuard.h"

bool isSafeToParseAsXml (const juce::String& text)
{
    int markupCharacters = 0;

    // Byte-wise over UTF-8: '<' never occurs inside a multi-byte sequence.
    for (const auto* p = text.toRawUTF8(); *p != 0; ++p)
        if (*p == '<' && ++markupCharacters > maxXmlMarkupCharacters)
            return false;

    return ! text.containsIgnoreCase ("<!DOCTYPE");
}
