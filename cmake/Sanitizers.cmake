# Sanitizer builds. RIR_SANITIZE selects one instrumentation for every target of the tree,
# juce_shared included (instrumented and uninstrumented C++ mixed in one process give false
# ThreadSanitizer reports and blind spots for AddressSanitizer):
#   address  AddressSanitizer + UndefinedBehaviorSanitizer, the whole test suite
#   thread   ThreadSanitizer, for the concurrency tests
#   fuzzer   libFuzzer coverage + AddressSanitizer (clang only), for the fuzz targets in tests/fuzz
# Every check aborts on its first report (-fno-sanitize-recover=all), so a report fails the test
# or fuzzer that hit it instead of scrolling past in a log.
# This file must be included before any target is created: the flags are directory-wide.

set(RIR_SANITIZE "" CACHE STRING "Sanitizer build: address, thread, fuzzer or empty")
set_property(CACHE RIR_SANITIZE PROPERTY STRINGS "" address thread fuzzer)

if(RIR_SANITIZE STREQUAL "")
    return()
endif()

if(RIR_SANITIZE STREQUAL "address")
    set(_rir_sanitize_flags -fsanitize=address,undefined)
elseif(RIR_SANITIZE STREQUAL "thread")
    set(_rir_sanitize_flags -fsanitize=thread)
elseif(RIR_SANITIZE STREQUAL "fuzzer")
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "RIR_SANITIZE=fuzzer needs clang (configure with CMAKE_CXX_COMPILER=clang++)")
    endif()
    # Coverage instrumentation everywhere; only the fuzz executables link libFuzzer's main
    # (-fsanitize=fuzzer, added by tests/fuzz).
    set(_rir_sanitize_flags -fsanitize=fuzzer-no-link,address)
else()
    message(FATAL_ERROR "RIR_SANITIZE must be address, thread, fuzzer or empty, not '${RIR_SANITIZE}'")
endif()

# Frame pointers and line tables keep the reports' stacks readable at little build cost.
add_compile_options(${_rir_sanitize_flags} -fno-sanitize-recover=all -fno-omit-frame-pointer -g1)
add_link_options(${_rir_sanitize_flags})
