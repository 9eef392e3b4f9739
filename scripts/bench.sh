#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them, then prints each one's
# processing cost as a fraction of real time at 48 kHz (0.01 = 1%).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$root/scripts/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVARNOCK_BUILD_TESTS=OFF -DVARNOCK_BUILD_BENCH=ON
cmake --build "$build" -j "$jobs" --target VarnockBench

results="$build/bench-results.csv"
"$build/bench/VarnockBench" --benchmark_out="$results" --benchmark_out_format=csv "$@"

echo
echo "Cost as a fraction of real time at 48 kHz:"
# The CSV's header row names the columns; "rt" is the counter every benchmark reports.
awk -F, '
    /^name,/ { for (i = 1; i <= NF; ++i) if ($i == "rt" || $i == "\"rt\"") col = i; next }
    col && NF >= col && $col != "" { gsub(/"/, "", $1); printf "  %-50s %.6f  (%.4f%%)\n", $1, $col, $col * 100 }
' "$results"
