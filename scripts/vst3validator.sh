#!/usr/bin/env bash
# Validates the VST3 that scripts/test.sh built with Steinberg's own VST3 validator, in its
# extensive mode: every conformance test of the SDK, and the extensive tests on top.
# The validator is built once from the SDK source beside the project and kept in the user's
# cache, keyed by that source, so clean clones share it.
#   --build-only  builds the validator and validates nothing
#   any other arguments go to the validator before the bundle (e.g. -l: a new instance per test)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$root/scripts/setup.sh"

build_only=false
[ "${1:-}" = "--build-only" ] && build_only=true

$build_only || need_bundle

tools="$root/../shared/tools"
# The SDK is large: its file list with sizes and times, and the build script itself, key the cache.
key=$( (cd "$tools" && find vst3sdk -type f -printf '%p %s %T@\n' | sort; sha1sum build-vst3-validator.sh) | sha1sum | cut -c1-12)
validator=$(cached_tool vst3-validator "$key" bin/Release/validator "$tools/build-vst3-validator.sh")
$build_only && exit 0

# The validator ends with 0 even when a test failed: its summary line decides.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
with_display bash "$root/scripts/contained.sh" "$root/tests/with_temp_home.sh" "$validator" -e "$@" "$vst3_bundle" 2>&1 | tee "$log" || status=$?
[ "$status" -eq 0 ] || exit "$status"
grep -qE "Result: [0-9]+ tests passed, 0 tests failed" "$log" || { echo "vst3validator.sh: not every test passed" >&2; exit 1; }
