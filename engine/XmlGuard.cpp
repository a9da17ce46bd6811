#include "engine/XmlGuard.h"

bool isSafeToParseAsXml (const juce::String& text)
{
    // A juce::String made from bytes that are not valid UTF-8 keeps the broken sequences, and the
    // parser's character stepping then trusts a lead byte's length past the terminating zero
    // (a heap read overflow). Only valid UTF-8 goes on to the parser.
    if (! juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()))
        return false;

    int markupCharacters = 0;

    // Byte-wise over UTF-8: '<' never occurs inside a multi-byte sequence.
    for (const auto* p = text.toRawUTF8(); *p != 0; ++p)
        if (*p == '<' && ++markupCharacters > maxXmlMarkupCharacters)
            return false;

    return ! text.containsIgnoreCase ("<!DOCTYPE");
}
