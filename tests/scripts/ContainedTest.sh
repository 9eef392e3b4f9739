#!/usr/bin/env bash
# The test command's check that a test run leaves nothing behind: each case runs a command
# through contained.sh and looks at its status, at what it says, and at whether the process the
# command left is gone. A tag of this run's own marks each stray, so no other process is taken
# for one.
#   ContainedTest.sh PATH/TO/contained.sh
set -u
contained=$1
tag="varnock-stray-$$"
failures=0

# A stray is a sleep whose argument carries the tag: the case's number, then the tag's digits.
stray() { echo "exec -a $tag-$1 sleep 600"; }

# what | command | expected status | expected to be named
cases=(
    "a command that leaves nothing|true|0|no"
    "a failing command keeps its status|exit 3|3|no"
    "a child left running|( $(stray 3) ) & exit 0|1|yes"
    "a child in a process group of its own|set -m; ( $(stray 4) ) & exit 0|1|yes"
    "a child that ignores the polite signal|trap '' TERM; ( $(stray 5) ) & exit 0|1|yes"
    "a grandchild whose parent has gone|( ( $(stray 6) ) & ) ; exit 0|1|yes"
    "a failing command that leaves a child|( $(stray 7) ) & exit 5|5|yes"
)

n=0
for entry in "${cases[@]}"; do
    IFS='|' read -r what command status named <<<"$entry"
    n=$((n + 1))
    output=$(bash "$contained" bash -c "$command" 2>&1)
    got=$?
    problem=""
    [ "$got" -eq "$status" ] || problem+=" status $got, not $status;"
    if [ "$named" = yes ]; then
        grep -q "error: left running .*: pid [0-9]*: $tag-$n" <<<"$output" || problem+=" the stray was not named;"
    else
        [ -z "$output" ] || problem+=" it said something;"
    fi
    if pgrep -f "^$tag-$n" >/dev/null; then
        problem+=" the stray is still running;"
        pkill -KILL -f "^$tag-$n"
    fi
    if [ -n "$problem" ]; then
        echo "FAILED: $what:$problem"
        [ -n "$output" ] && sed 's/^/    /' <<<"$output"
        failures=$((failures + 1))
    else
        echo "ok: $what"
    fi
done

[ "$failures" -eq 0 ]
