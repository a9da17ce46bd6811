#!/usr/bin/env bash
# Installs what building, running and testing RIR-EVARE needs, and only what is missing.
# Safe to run any number of times; the README's two commands and CI both start with it.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/common.sh
source "$here/common.sh"

packages=(
    build-essential cmake ninja-build pkg-config git
    juce-modules-source libasound2-dev libjack-jackd2-dev jackd2
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev libfreetype-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev libfuzzer-14-dev
    fonts-dejavu-core xdg-utils
    xvfb xauth xdotool x11-utils imagemagick
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
# Node.js may come from another source than Debian (its own npm included), so look for the commands.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm  >/dev/null 2>&1 || missing+=(npm)

if [ "${#missing[@]}" -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Poppins typefaces come from their npm package at a pinned version, unpacked into a cache
# outside the source tree; the build embeds them from there and never commits them.
fonts_ok=1
for f in Poppins_400Regular.ttf Poppins_500Medium.ttf Poppins_700Bold.ttf LICENSE_FONT; do
    [ -s "$RIR_FONT_DIR/$f" ] || fonts_ok=0
done
if [ "$fonts_ok" = 0 ]; then
    echo "setup: fetching @expo-google-fonts/poppins@$RIR_POPPINS_VERSION"
    tmp="$(mktemp -d)"
    trap 'rm -rf "$tmp"' EXIT
    (cd "$tmp" && npm pack --silent "@expo-google-fonts/poppins@$RIR_POPPINS_VERSION" >/dev/null)
    tar -xzf "$tmp"/expo-google-fonts-poppins-*.tgz -C "$tmp"
    mkdir -p "$RIR_FONT_DIR"
    cp "$tmp/package/400Regular/Poppins_400Regular.ttf" \
       "$tmp/package/500Medium/Poppins_500Medium.ttf" \
       "$tmp/package/700Bold/Poppins_700Bold.ttf" \
       "$tmp/package/LICENSE_FONT" "$RIR_FONT_DIR/"
fi
