#!/usr/bin/env bash
# Builds the standalone application (installing what is missing first) and launches it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/setup.sh"
source "$here/common.sh"

RIR_TARGETS="RIREVARE_Standalone" rir_build "$RIR_ROOT/build" Release
app="$RIR_ROOT/build/app/RIREVARE_artefacts/Release/Standalone/RIR-EVARE"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display found; starting RIR-EVARE on a virtual X display (xvfb-run)" >&2
    exec xvfb-run -a -s "-screen 0 1920x1200x24" "$app" "$@"
fi
exec "$app" "$@"
