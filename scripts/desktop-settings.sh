#!/usr/bin/env bash
# Runs a command on the current (virtual) display with a desktop settings manager that names a
# theme, as a desktop's own does. juce reads the theme from it when its desktop starts; on a
# bare display it asks gsettings in a child process instead, forked while the process may run
# other threads, and under the sanitizers such a child can hang for ever in the allocator.
#   desktop-settings.sh CMD...    exits with CMD's status
set -uo pipefail

if ! command -v xsettingsd >/dev/null; then
    "$@"
    exit
fi

dir=$(mktemp -d)
settings=""
trap '[ -n "$settings" ] && kill "$settings" 2>/dev/null; rm -rf "$dir"' EXIT
echo 'Net/ThemeName "Adwaita"' >"$dir/xsettingsd.conf"
xsettingsd -c "$dir/xsettingsd.conf" 2>"$dir/log" &
settings=$!

# The command starts once the manager holds the display's settings selection.
for _ in $(seq 100); do
    grep -q "Took ownership" "$dir/log" && break
    kill -0 "$settings" 2>/dev/null || break
    sleep 0.05
done
grep -q "Took ownership" "$dir/log" || { echo "desktop-settings.sh: the settings manager did not start:" >&2; cat "$dir/log" >&2; }

"$@"
