#!/usr/bin/env bash
# Installs what building, running and testing Varnock needs on Debian 12.
# Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
    cmake g++ make pkg-config git ccache lld python3
    juce-modules-source lv2-dev
    libasound2-dev libjack-jackd2-dev libcurl4-gnutls-dev libflac-dev libvorbis-dev libogg-dev
    libpng-dev libjpeg-dev zlib1g-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    libgl-dev libgtk-3-dev libwebkit2gtk-4.0-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
    xvfb xauth x11-apps imagemagick
    # the standalone's test: a JACK server with no sound card, clients that play into it
    # and record it, and presses in its window
    jackd2 jack-tools xdotool
    zam-plugins calf-plugins dragonfly-reverb-lv2 x42-plugins
    mda-lv2 rubberband-lv2 swh-lv2
    lame
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
