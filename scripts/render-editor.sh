#!/usr/bin/env bash
# Builds the editor render tool and writes PNG pictures of the whole editor (1100 x 700 dark and
# light, 1760 wide, 660 wide in RECORD SAFE, 1373 wide in both themes) under <build folder>/render, while a loud generated
# signal runs through the processor and feeds the meters.
# Usage: scripts/render-editor.sh [build folder, default build]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build="$(realpath -m "${1:-$RIR_ROOT/build}")"
RIR_TARGETS=render_editor rir_build "$build" Release
xvfb-run -a -s "-screen 0 1920x1200x24" "$build/tests/editor/render_editor" "$build/render"
