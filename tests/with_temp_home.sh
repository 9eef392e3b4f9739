#!/usr/bin/env bash
# Runs one test process with its own HOME and XDG_CONFIG_HOME, removed afterwards.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/varnock-test-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config"
mkdir -p "$XDG_CONFIG_HOME"
"$@"
