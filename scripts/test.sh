#!/usr/bin/env bash
# Builds everything (installing what is missing first) and runs the whole test suite, then the
# sanitizer stages: the test suite under AddressSanitizer + UndefinedBehaviorSanitizer, the
# concurrency tests under ThreadSanitizer, and a bounded run of every fuzz target.
# Any test failure or sanitizer report fails the script.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/setup.sh"
source "$here/common.sh"

rir_build "$RIR_ROOT/build" Release

# The GUI tests need an X display; one virtual display serves every test process.
xvfb-run -a -s "-screen 0 1920x1200x24" \
    ctest --test-dir "$RIR_ROOT/build" --output-on-failure --parallel "$RIR_JOBS"

# --- Sanitizer stages -------------------------------------------------------------------------
# Each stage has its own build folder and builds only what it runs (no application, no
# benchmarks). Every check stops the process at its first report with a failing exit code.
supp="$RIR_ROOT/tests/sanitizers"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$supp/tsan.supp:print_suppressions=0"
sanitizer_cmake=(-DRIR_BUILD_APP=OFF -DRIR_BUILD_BENCH=OFF)

echo "test: AddressSanitizer + UndefinedBehaviorSanitizer stage"
rir_build "$RIR_ROOT/build-asan" Release -DRIR_SANITIZE=address "${sanitizer_cmake[@]}"
xvfb-run -a -s "-screen 0 1920x1200x24" \
    ctest --test-dir "$RIR_ROOT/build-asan" --output-on-failure --parallel "$RIR_JOBS" \
          --label-exclude e2e

echo "test: ThreadSanitizer stage (concurrency tests)"
RIR_TARGETS="hardening_tests" \
    rir_build "$RIR_ROOT/build-tsan" Release -DRIR_SANITIZE=thread "${sanitizer_cmake[@]}"
xvfb-run -a -s "-screen 0 1920x1200x24" \
    ctest --test-dir "$RIR_ROOT/build-tsan" --output-on-failure --parallel "$RIR_JOBS" \
          --tests-regex Concurrency

echo "test: fuzz stage"
"$here/fuzz.sh" "${RIR_FUZZ_SECONDS:-60}"
