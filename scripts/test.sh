#!/usr/bin/env bash
# Builds everything (installing what is missing first) and runs the whole test suite.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/setup.sh"
source "$here/common.sh"

rir_build "$RIR_ROOT/build" Release

# The GUI tests need an X display; one virtual display serves every test process.
xvfb-run -a -s "-screen 0 1920x1200x24" \
    ctest --test-dir "$RIR_ROOT/build" --output-on-failure --parallel "$RIR_JOBS"
