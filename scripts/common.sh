# Shared settings of the scripts: where builds go and where the font package is cached.
# shellcheck shell=bash
RIR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RIR_POPPINS_VERSION="0.4.1"
RIR_FONT_DIR="${RIR_FONT_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/rir-evare/poppins-$RIR_POPPINS_VERSION}"
RIR_JOBS="${RIR_JOBS:-$(nproc)}"
export RIR_ROOT RIR_POPPINS_VERSION RIR_FONT_DIR RIR_JOBS

# Configures (once) and builds one build tree.
# $1: folder, $2: build type, rest: extra cmake arguments. RIR_TARGETS, when set, limits the
# build to those targets (space-separated).
rir_build() {
    local dir="$1" type="$2"
    shift 2
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$RIR_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
              -DRIR_FONT_DIR="$RIR_FONT_DIR" "$@"
    fi
    local targets=()
    for t in ${RIR_TARGETS:-}; do targets+=(--target "$t"); done
    cmake --build "$dir" --parallel "$RIR_JOBS" "${targets[@]}"
}
