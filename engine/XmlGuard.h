#pragma once

#include <juce_core/juce_core.h>

/** Whether an XML text from outside (a preset file, a host's state block) may be handed to
    JUCE's XmlDocument on the message thread.

    JUCE's parser recurses once per element nesting level and, when a document type declaration
    defines entities, once per entity expansion without a limit: a few kilobytes of nested tags,
    or one self-referencing entity, overflow the stack. This refuses any text with a document
    type declaration, and any text with more than maxXmlMarkupCharacters '<' characters, which
    bounds the nesting depth. Its character stepping also runs past the end of a text that is
    not strictly valid UTF-8, and it loops forever on a processing instruction ("<?") after the
    leading XML declaration, so such texts are refused too. Our own files hold no declaration,
    no processing instruction but the leading one and about ten '<'. Any thread. */
bool isSafeToParseAsXml (const juce::String& text);

/** Whether bytes are strict UTF-8 (RFC 3629) without a NUL: no stray continuation byte, no
    overlong form, no surrogate, nothing above U+10FFFF. JUCE's own validity test accepts
    five-byte forms, and its character stepping trusts the lead byte and runs past the end of a
    broken sequence, so no juce::String may be made from bytes from outside that fail this.
    Any thread. */
bool isStrictUtf8WithoutNul (const char* bytes, std::size_t numBytes);

/** The most '<' characters a text accepted by isSafeToParseAsXml may hold. */
inline constexpr int maxXmlMarkupCharacters = 1000;
