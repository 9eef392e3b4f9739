#!/usr/bin/env bash
# Validates the VST3 that scripts/test.sh built, the way a strict host would: pluginval at
# strictness 10, editor included, under a virtual display when there is no real one.
# The validator is built once from its source beside the project and kept in the user's cache,
# keyed by that source, so clean clones share it.
#   --build-only  builds the validator and validates nothing
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$root/scripts/setup.sh"

build_only=false
[ "${1:-}" = "--build-only" ] && build_only=true

$build_only || need_bundle

tools="$root/../shared/tools"
key=$(cd "$tools" && find pluginval build-pluginval.sh -type f -print0 | sort -z | xargs -0 sha1sum | sha1sum | cut -c1-12)
validator=$(cached_tool pluginval "$key" pluginval_artefacts/Release/pluginval "$tools/build-pluginval.sh")
$build_only && exit 0

# A home of its own keeps the product's and the validator's settings out of the user's.
with_display bash "$root/scripts/contained.sh" "$root/tests/with_temp_home.sh" "$validator" --strictness-level 10 --validate-in-process --validate "$vst3_bundle"
