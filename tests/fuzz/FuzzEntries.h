#pragma once

#include <cstddef>
#include <cstdint>

/** The fuzz entry points. Each takes one input of any bytes, feeds it to one of the product's
    readers and checks the reader's promises, aborting through RIR_FUZZ_CHECK when one breaks.
    The libFuzzer executables (tests/fuzz, RIR_SANITIZE=fuzzer) call them for every generated
    input; the normal test suite replays the seed corpora and every kept crash input through
    them. Message thread; the entries that touch files work under HOME, which the caller points
    at a temporary folder. */
namespace rirfuzz
{
/** Bytes as the theme file: zel::loadThemeFile must choose light exactly for the trimmed word
    "light" in any case and dark for anything else. */
void themeFile (const std::uint8_t* data, std::size_t size);

/** Bytes as the window-size file: an editor opened on it takes the width it names when that is
    within 660..1760 (1100 otherwise) at the 1100:700 ratio, and leaves the file as it was. */
void windowSizeFile (const std::uint8_t* data, std::size_t size);
} // namespace rirfuzz
