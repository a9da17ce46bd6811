/*
 * Wraps JUCE's user documents location, the base for the settings and product folders.
 */
#include "platform/DocumentsFolder.h"

namespace platform
{
juce::File getDocumentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}
} // namespace platform
