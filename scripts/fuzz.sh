#!/usr/bin/env bash
# Builds the libFuzzer executables with clang (build-fuzz) and runs each for a bounded time,
# all at once, starting from its committed seed corpus, its kept crash inputs and what earlier
# runs in this build folder found. Any crash, leak, sanitizer report or broken check fails.
# $1: seconds per fuzzer (default 60). Usage: bash scripts/fuzz.sh [seconds]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/common.sh"

seconds="${1:-60}"
fuzzers=(state_block preset_file theme_file window_size_file settings_file)
build="$RIR_ROOT/build-fuzz"
src="$RIR_ROOT/tests/fuzz"

# Only the fuzzers whose entry point exists in this tree are built and run.
present=()
for f in "${fuzzers[@]}"; do
    grep -q "rir_add_fuzzer(fuzz_$f " "$src/CMakeLists.txt" && present+=("$f")
done

targets=""
for f in "${present[@]}"; do targets+=" fuzz_$f"; done
CC=clang CXX=clang++ RIR_TARGETS="$targets" \
    rir_build "$build" Release -DRIR_SANITIZE=fuzzer -DRIR_BUILD_APP=OFF -DRIR_BUILD_BENCH=OFF

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
pids=()
for f in "${present[@]}"; do
    work="$build/corpus/$f"
    artifacts="$build/artifacts/$f"
    mkdir -p "$work" "$artifacts"
    # New finds go into the first folder (the build's own corpus); the others are only read.
    corpora=("$work" "$src/corpus/$f")
    [ -d "$src/regressions/$f" ] && corpora+=("$src/regressions/$f")
    # A fixed seed makes a CI run repeatable (RIR_FUZZ_SEED=0 lets libFuzzer pick one).
    "$build/tests/fuzz/fuzz_$f" -seed="${RIR_FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "${corpora[@]}" >"$build/fuzz_$f.log" 2>&1 &
    pids+=($!)
done

passed_count=0
failed_count=0
for i in "${!present[@]}"; do
    f="${present[$i]}"
    if wait "${pids[$i]}"; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz_$f.log" | grep -o '[0-9]*$' || true)
        cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$build/fuzz_$f.log" | tail -1 || true)
        echo "fuzz: $f: ${runs:-?} runs, $cov, corpus $(ls "$build/corpus/$f" | wc -l) files"
        passed_count=$((passed_count + 1))
    else
        failed_count=$((failed_count + 1))
        echo "fuzz: $f FAILED; log: $build/fuzz_$f.log" >&2
        tail -60 "$build/fuzz_$f.log" >&2
        echo "fuzz: keep the crash input as a regression case:" >&2
        echo "      cp $build/artifacts/$f/crash-* $src/regressions/$f/" >&2
    fi
done
echo "fuzz: $passed_count passed, $failed_count failed"
[ "$failed_count" -eq 0 ]
