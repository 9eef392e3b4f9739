#!/usr/bin/env bash
# Runs one test process with its own HOME, XDG_CONFIG_HOME and TMPDIR, removed afterwards.
# Tests run side by side and several write scratch files by the same names.
set -u
outer_tmp=${TMPDIR:-/tmp}
home=""
trap 'rm -rf "$home"' EXIT

fresh_home() {
    [ -n "$home" ] && rm -rf "$home"
    home=$(mktemp -d "$outer_tmp/varnock-test-home.XXXXXX")
    export HOME="$home"
    export XDG_CONFIG_HOME="$home/.config"
    export TMPDIR="$home/tmp"
    mkdir -p "$XDG_CONFIG_HOME" "$TMPDIR"
}

fresh_home
case "${ASAN_OPTIONS:-} $*" in
    *--gtest_list_tests*) "$@"; exit ;;
    *detect_leaks=1*) ;;
    *) "$@"; exit ;;
esac

# The leak check of Debian 12's GCC 12 sanitizer runtime can itself crash at exit while it reads
# the dynamic thread-local storage of a plug-in library the test loaded ("Tracer caught signal
# 11"), after every test in the run has passed. Such a process cannot be leak-checked: the test
# runs once more without the leak check, and every other finding still fails it.
log="$home/.test-output"
"$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ] && grep -q "LeakSanitizer has encountered a fatal error" "$log" &&
    grep -q "^\[  PASSED  \]" "$log" && ! grep -q "^\[  FAILED  \]" "$log"; then
    echo "LeakSanitizer crashed during its own check after the test passed: running it again without the leak check"
    fresh_home
    ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" "$@"
    status=$?
fi
exit "$status"
