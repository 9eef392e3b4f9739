#!/usr/bin/env bash
# Runs one test process with its own HOME, XDG_CONFIG_HOME and TMPDIR, removed afterwards.
# Tests run side by side and several write scratch files by the same names.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/varnock-test-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config"
export TMPDIR="$home/tmp"
mkdir -p "$XDG_CONFIG_HOME" "$TMPDIR"
"$@"
