#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them. The "rt" column is each one's
# processing cost as a fraction of real time at 48 kHz (0.01 = 1%).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$root/scripts/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVARNOCK_BUILD_TESTS=OFF -DVARNOCK_BUILD_BENCH=ON
cmake --build "$build" -j "$jobs" --target VarnockBench
"$build/bench/VarnockBench" --benchmark_counters_tabular=true "$@"
