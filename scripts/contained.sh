#!/usr/bin/env bash
# Runs a command in a session of its own and waits for it. Whatever of that session is still
# alive once the command has ended was left behind by it (a child that hung, a server a test
# forgot): each such process is named with its command line and ended, and the run fails even
# when the command passed. A process that leaves the session on purpose (setsid) is not seen.
#   contained.sh CMD...    exits with CMD's status, or 1 when CMD passed but left processes
set -uo pipefail

if [ $# -eq 0 ]; then
    echo "usage: contained.sh CMD..." >&2
    exit 2
fi

id_file=$(mktemp)
trap 'rm -f "$id_file"' EXIT

# The leader of the new session is the shell that becomes the command: its id names the session.
setsid --wait bash -c 'echo $$ >"$0"; exec "$@"' "$id_file" "$@" &
leader=$!
session=""
for _ in $(seq 100); do
    session=$(cat "$id_file")
    [ -n "$session" ] && break
    kill -0 "$leader" 2>/dev/null || break
    sleep 0.01
done

# The live members of the session, one "pid command line" a line; zombies have already ended.
members() {
    [ -n "$session" ] || return 0
    ps -e -ww -o pid=,sid=,stat=,args= | awk -v s="$session" '$2 == s && $3 !~ /^Z/ { $2 = ""; $3 = ""; print }'
}

# Interrupted (Ctrl-C, or a CI time-out), the whole session goes with this script: it has no
# terminal of its own that would pass the signal on.
end_session() {
    local pids
    pids=$(members | awk '{ print $1 }')
    [ -n "$pids" ] || return 0
    kill -TERM $pids 2>/dev/null
    for _ in $(seq 20); do
        sleep 0.1
        pids=$(members | awk '{ print $1 }')
        [ -n "$pids" ] || return 0
    done
    kill -KILL $pids 2>/dev/null
}
trap 'end_session; exit 130' INT
trap 'end_session; exit 143' TERM

wait "$leader"
status=$?

# A process on its way out gets a moment before it counts as left behind.
left=$(members)
for _ in $(seq 10); do
    [ -z "$left" ] && break
    sleep 0.1
    left=$(members)
done
[ -z "$left" ] && exit "$status"

while read -r pid args; do
    echo "error: left running after '$*' ended: pid $pid: $args"
done <<<"$left"
end_session
[ "$status" -ne 0 ] && exit "$status"
exit 1
