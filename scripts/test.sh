#!/usr/bin/env bash
# Builds Varnock and its tests, then runs every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$root/scripts/setup.sh"

build="$root/build/test"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVARNOCK_BUILD_TESTS=ON
cmake --build "$build" -j "$jobs" --target VarnockTests Varnock_VST3 Varnock_Standalone
with_display ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
