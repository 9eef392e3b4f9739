#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them, then prints each one's
# processing cost as a fraction of real time at 48 kHz (0.01 = 1%).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$root/scripts/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVARNOCK_BUILD_TESTS=OFF -DVARNOCK_BUILD_BENCH=ON
cmake --build "$build" -j "$jobs" --target VarnockBench

results="$build/bench-results.json"
# The idle-load benchmark needs a display for its window.
with_display "$build/bench/VarnockBench" --benchmark_out="$results" --benchmark_out_format=json "$@"

echo
echo "Cost as a fraction of real time at 48 kHz:"
python3 - "$results" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
for run in runs:
    if "rt" in run:
        print(f"  {run['name']:<55} {run['rt']:.6f}  ({run['rt'] * 100:.4f}%)")
windows = [run for run in runs if "over_floor" in run]
if windows:
    print()
    print("Windows on the display, the whole process's share of one core, beside this run's empty-window floor:")
    for run in windows:
        name = run["name"] + (f" [{run['label']}]" if run.get("label") else "")
        print(f"  {name:<70} {run['process_load'] * 100:6.2f}%  floor {run['floor'] * 100:5.2f}%  above it {run['over_floor'] * 100:6.2f}%")
PY
