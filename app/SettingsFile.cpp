#include "app/SettingsFile.h"

#include "engine/ProductInfo.h"
#include "engine/XmlGuard.h"
#include "platform/SafeFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The names PropertiesFile uses in its XML form, and the key under which the framework's
// standalone window keeps the plug-in state.
constexpr const char* rootTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";
constexpr const char* stateKey = "filterState";

// juce::MemoryBlock's base64 alphabet (not RFC 4648's).
constexpr const char* base64Alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

// Enough digits for maxStateBytes; more can only be a size above it (or leading zeros).
constexpr int maxSizeDigits = 9;

// How many "<name>.bad.N" siblings are tried before a refused file is given up as unmovable.
constexpr int maxAsideNames = 100;

juce::String errorText (int error) { return juce::String (std::strerror (error)); }

/** The text of the bytes as JUCE's XML reader sees a file: UTF-8 with a leading byte-order mark
    skipped. False when the bytes are not strict UTF-8 without NUL. */
bool decodeText (const char* data, std::size_t size, juce::String& text)
{
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
    {
        data += 3;
        size -= 3;
    }

    if (! isStrictUtf8WithoutNul (data, size))
        return false;

    text = juce::String::fromUTF8 (data, (int) size);
    return true;
}

/** The value PropertiesFile::loadAsXml stores for one VALUE element: its first child element as
    one line of XML, or else its "val" attribute. */
juce::String storedValueOf (const juce::XmlElement& element)
{
    if (const auto* child = element.getFirstChildElement())
        return child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    return element.getStringAttribute (valueAttribute);
}

/** Whether an element anywhere below holds both text and elements. PropertiesFile keeps a
    VALUE's child element as one line of XML, and JUCE's one-line writer, after a text node,
    writes the next element as if indented, with a null line break: a crash (strlen of a null
    pointer) at every start. The framework never writes such content. */
bool hasMixedContent (const juce::XmlElement& element)
{
    bool hasText = false, hasElements = false;

    for (const auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
            hasText = true;
        else if (hasMixedContent (*child))
            return true;
        else
            hasElements = true;
    }

    return hasText && hasElements;
}

/** Renames file to the first free "<name>.bad", "<name>.bad.2", ... beside it; never replaces an
    existing file. Returns the new location, or an empty File when the file could not be moved. */
juce::File moveAside (const juce::File& file)
{
    const auto from = file.getFullPathName();

    for (int n = 1; n <= maxAsideNames; ++n)
    {
        const auto target = file.getSiblingFile (file.getFileName() + ".bad" + (n > 1 ? "." + juce::String (n) : juce::String()));
        const auto to = target.getFullPathName();

        if (::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
            return target;

        if (errno == EEXIST)
            continue;

        // A file system without RENAME_NOREPLACE: look first, then rename.
        if (errno == EINVAL || errno == ENOSYS)
        {
            struct stat info {};
            if (::lstat (to.toRawUTF8(), &info) == 0)
                continue;
            if (errno == ENOENT && std::rename (from.toRawUTF8(), to.toRawUTF8()) == 0)
                return target;
        }

        return {};
    }

    return {};
}
} // namespace

namespace SettingsFile
{
juce::PropertiesFile::Options getOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = ProductInfo::name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "~/.config";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.doNotSave = true;
    options.millisecondsBeforeSaving = -1;
    return options;
}

bool write (juce::PropertiesFile& properties, const juce::File& file)
{
    // The document PropertiesFile::saveAsXml builds: a VALUE per key, a value that parses as
    // XML as its child element, any other as its "val" attribute.
    juce::XmlElement document (rootTag);
    {
        const juce::ScopedLock lock (properties.getLock());
        const auto& all = properties.getAllProperties();

        for (int i = 0; i < all.size(); ++i)
        {
            auto* element = document.createNewChildElement (valueTag);
            element->setAttribute (nameAttribute, all.getAllKeys()[i]);

            if (auto child = juce::parseXML (all.getAllValues()[i]))
                element->addChildElement (child.release());
            else
                element->setAttribute (valueAttribute, all.getAllValues()[i]);
        }
    }

    const auto text = document.toString();
    return file.getParentDirectory().createDirectory().wasOk()
        && platform::replaceFileContent (file, text);
}

bool isBase64Block (const juce::String& text, juce::int64 maxBytes)
{
    const int dot = text.indexOfChar ('.');

    if (dot < 1 || dot > maxSizeDigits || ! text.substring (0, dot).containsOnly ("0123456789"))
        return false;

    const auto size = text.substring (0, dot).getLargeIntValue();
    if (size > maxBytes)
        return false;

    const auto payload = text.substring (dot + 1);
    return payload.length() == (int) ((size * 8 + 5) / 6) && payload.containsOnly (base64Alphabet);
}

juce::String findFault (const void* data, std::size_t size)
{
    if ((juce::int64) size > maxFileBytes)
        return "is larger than " + juce::String (maxFileBytes) + " bytes";

    juce::String text;
    if (! decodeText (static_cast<const char*> (data), size, text))
        return "is not a strict UTF-8 text without NUL bytes";

    // The framework tries its binary form first, recognised by a four-byte magic number; an XML
    // document cannot start with one.
    if (! text.trimStart().startsWithChar ('<'))
        return "is not an XML document";

    if (! isSafeToParseAsXml (text))
        return "holds XML nested too deeply or otherwise not safe to parse";

    const auto xml = juce::XmlDocument (text).getDocumentElement();

    if (xml == nullptr)
        return "is not well-formed XML";

    // JUCE compares tag names ignoring case (and asserts on a mismatch in debug builds); the
    // framework writes them in capitals only.
    if (xml->getTagName() != rootTag)
        return "is not a settings document (root <" + xml->getTagName() + ">)";

    if (hasMixedContent (*xml))
        return "holds an element with both text and elements";

    for (const auto* element : xml->getChildIterator())
    {
        if (element->getTagName() != valueTag)
        {
            if (element->getTagName().equalsIgnoreCase (valueTag))
                return "holds a <" + element->getTagName() + "> element";
            continue;
        }

        if (element->getStringAttribute (nameAttribute) == stateKey)
        {
            const auto state = storedValueOf (*element);

            if (state.isNotEmpty() && ! isBase64Block (state, maxStateBytes))
                return "holds a filterState whose size prefix does not match its data";
        }
    }

    return {};
}

Check checkAndMoveAside (const juce::File& file)
{
    Check check;
    struct stat info {};

    // A missing file, or a missing folder on the way to it: the framework reads nothing.
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
    {
        if (errno == ENOENT || errno == ENOTDIR)
            return check;

        check.outcome = Check::Outcome::unusable;
        check.fault = "cannot be examined (" + errorText (errno) + ")";
        return check;
    }

    if (const auto bytes = platform::readRegularFile (file, (std::size_t) maxFileBytes, &check.fault))
        check.fault = findFault (bytes->getData(), bytes->getSize());

    if (check.fault.isEmpty())
    {
        check.outcome = Check::Outcome::accepted;
        return check;
    }

    check.keptAs = moveAside (file);
    check.outcome = check.keptAs == juce::File() ? Check::Outcome::unusable : Check::Outcome::movedAside;
    return check;
}
} // namespace SettingsFile
