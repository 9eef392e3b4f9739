#!/usr/bin/env bash
# Builds the Release plug-in, installs the VST3 for the user's hosts and starts
# the standalone looper.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$root/scripts/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVARNOCK_BUILD_TESTS=OFF
cmake --build "$build" -j "$jobs" --target Varnock_VST3 Varnock_Standalone

artefacts="$build/Varnock_artefacts/Release"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Varnock.vst3"
cp -R "$artefacts/VST3/Varnock.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Varnock.vst3"

with_display "$artefacts/Standalone/Varnock" "$@"
