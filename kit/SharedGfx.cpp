#include "kit/SharedGfx.h"

#include "BinaryData.h"

namespace zel
{
namespace
{
// Process-wide bookkeeping of the singleton, the framework's own pattern: the pointer is
// constant-initialised to null and the lock is made during static initialisation, before
// anything can ask for the instance; both live until the process exits, so the instance can be
// made again after the framework deleted it at shutdown.
std::atomic<SharedGfx*> instance { nullptr };
juce::CriticalSection creationLock;
bool isBeingCreated = false; // guarded by creationLock

juce::Typeface::Ptr makeTypeface (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
} // namespace

SharedGfx::SharedGfx()
    : regularTypeface (makeTypeface (BinaryData::PoppinsRegular_ttf, BinaryData::PoppinsRegular_ttfSize)),
      mediumTypeface (makeTypeface (BinaryData::PoppinsMedium_ttf, BinaryData::PoppinsMedium_ttfSize)),
      boldTypeface (makeTypeface (BinaryData::PoppinsBold_ttf, BinaryData::PoppinsBold_ttfSize))
{
}

SharedGfx::~SharedGfx()
{
    // Only forget the published pointer when it is still ours; the members then go in reverse
    // declaration order (logoLight, logo, bold, medium, regular).
    auto* self = this;
    instance.compare_exchange_strong (self, nullptr);
}

SharedGfx* SharedGfx::getInstance()
{
    if (auto* existing = instance.load())
        return existing;

    const juce::ScopedLock lock (creationLock);

    if (auto* existing = instance.load())
        return existing;

    // A call from inside the constructor: nothing there may ask for the instance.
    if (isBeingCreated)
        return nullptr;

    const juce::ScopedValueSetter<bool> creating (isBeingCreated, true);
    auto* created = new SharedGfx();
    instance.exchange (created);
    return created;
}

juce::Typeface::Ptr getMediumTypeface()
{
    return SharedGfx::getInstance()->mediumTypeface;
}

juce::Font getKitFont (float height, int weight)
{
    auto* gfx = SharedGfx::getInstance();

    juce::Typeface::Ptr face;
    if (weight == 1)
        face = getMediumTypeface();
    else if (weight >= 2)
        face = gfx->boldTypeface;
    else
        face = gfx->regularTypeface;

    // The font keeps the typeface itself (name and style come from it), so drawing never goes
    // through the system font lookup and cannot fall back to another family.
    return juce::Font (face).withHeight (height);
}
} // namespace zel
