// The libFuzzer side of one fuzz executable: RIR_FUZZ_ENTRY names the rirfuzz entry point it
// drives (set per executable by tests/fuzz/CMakeLists.txt).
#include "FuzzEntries.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <stdlib.h>

namespace
{
juce::File fuzzHome;

void removeFuzzHome()
{
    fuzzHome.deleteRecursively();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Every file the readers touch lives under HOME: point it at a fresh temporary folder so a
    // fuzz run never writes into the real documents or settings folders.
    char pattern[] = "/tmp/rir-fuzz-home-XXXXXX";
    if (mkdtemp (pattern) == nullptr)
        std::abort();
    setenv ("HOME", pattern, 1);
    setenv ("XDG_CONFIG_HOME", (juce::String (pattern) + "/.config").toRawUTF8(), 1);
    fuzzHome = juce::File (pattern);
    std::atexit (removeFuzzHome);

    // The processor's parameter state starts timers, which need the message manager. Never shut
    // down: libFuzzer leaves through exit(), and JUCE's shutdown would then run after the exit
    // handlers have already destroyed the framework's own function-local statics.
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInitialiser);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    RIR_FUZZ_ENTRY (data, size);
    return 0;
}
