#!/usr/bin/env bash
# The built Release standalone's CPU with 1, 8 and 32 loops recorded through its window, beside
# SooperLooper with its GUI slgui holding as many loops, in one run (when sooperlooper is installed).
# Each app runs under its own JACK dummy server (48 kHz, 1024-frame periods) and Xvfb display; the loops
# are of a 437.3 Hz sine, pressed in through the window's "Rec New Loop". CPU is (utime + stime) from
# /proc over 20 s as a fraction of one core: the whole process with the window shown and then unmapped
# (what a window manager does to a minimised window), and the JACK process thread alone.
# SooperLooper is a black box here, driven by OSC (the peer-cost tools beside window-cost.sh).
# Usage: window-bench.sh [APP [OUT_DIR [COUNTS...]]]   APP defaults to the Release standalone, built here.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

app=${1:-}
out=${2:-$root/build/window-bench}
shift $(( $# > 2 ? 2 : $# ))
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(1 8 32)
if [ -z "$app" ]; then
    cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
    cmake --build "$root/build/release" -j "$jobs" --target Varnock_Standalone >/dev/null || exit 1
    app="$root/build/release/Varnock_artefacts/Release/Standalone/Varnock"
fi
tools=${PEER_TOOLS:-}
for t in "$root/../shared/tools/peer-cost" "$root/../../shared/tools/peer-cost"; do
    [ -z "$tools" ] && [ -f "$t/osc.py" ] && tools=$(cd "$t" && pwd)
done
mkdir -p "$out"; cd "$out" || exit 1
export JACK_NO_AUDIO_RESERVATION=1
seconds=${SECONDS_PER_FIGURE:-20}

[ -f sine.wav ] || sox -n -r 48000 -c 2 -b 16 sine.wav synth 200 sine 437.3 vol 0.5

ticks() { awk '{print $14+$15}' "$1"; }
# CPU of the stat files given (a process's, a thread's) over the same seconds, one figure each.
cpu() {
    local secs=$1; shift
    local a=() b=() s0 s1 f
    for f in "$@"; do a+=("$(ticks "$f")"); done
    s0=$(date +%s.%N); sleep "$secs"; s1=$(date +%s.%N)
    for f in "$@"; do b+=("$(ticks "$f")"); done
    local i
    for i in "${!a[@]}"; do
        echo "${a[$i]} ${b[$i]} $s0 $s1 $(getconf CLK_TCK)" | awk '{printf "%.4f ", ($2-$1)/$5/($4-$3)}'
    done
    echo
}
# JACK's process thread: the one thread of the client that runs under a real-time policy, or else the
# thread, other than the main one, that took the most CPU in a second.
audio_thread() {
    local pid=$1 t best= most=-1
    for t in /proc/$pid/task/*; do
        [ "$(awk '{print $41}' "$t/stat" 2>/dev/null)" = 1 ] && [ "${t##*/}" != "$pid" ] && { echo "${t##*/}"; return; }
    done
    declare -A before
    for t in /proc/$pid/task/*; do before[${t##*/}]=$(ticks "$t/stat" 2>/dev/null || echo 0); done
    sleep 1
    for t in /proc/$pid/task/*; do
        local id=${t##*/} d
        [ "$id" = "$pid" ] && continue
        d=$(( $(ticks "$t/stat" 2>/dev/null || echo 0) - ${before[$id]:-0} ))
        [ $d -gt $most ] && most=$d best=$id
    done
    echo "$best"
}
play_into() {   # server, input-port prefix; echoes jack-play's pid
    JACK_DEFAULT_SERVER=$1 jack-play -b 65536 sine.wav >/dev/null 2>&1 & local p=$!
    for i in $(seq 60); do JACK_DEFAULT_SERVER=$1 jack_lsp | grep -q "jack-play-$p:out_2" && break; sleep 0.05; done
    for c in 1 2; do
        JACK_DEFAULT_SERVER=$1 jack_disconnect jack-play-$p:out_$c system:playback_$c 2>/dev/null
        JACK_DEFAULT_SERVER=$1 jack_connect jack-play-$p:out_$c "$2$c"
    done
    echo $p
}

# One app's figures with n loops: "shown unmapped audio-thread xruns".
measure_varnock() {
    local n=$1 sv=vbv$$ dv=:$((200 + $$ % 40)) H pids=() ap wid pp k
    jackd -n $sv -d dummy -r 48000 -p 1024 -C 2 -P 2 >jv-$n.log 2>&1 & pids+=($!)
    Xvfb $dv -screen 0 1600x1100x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
    sleep 3
    H=$(mktemp -d); mkdir -p "$H/.config"
    cat >"$H/.config/Varnock.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system" audioDeviceRate="48000.0" audioDeviceBufferSize="1024"/>
  </VALUE>
</PROPERTIES>
XML
    JACK_DEFAULT_SERVER=$sv DISPLAY=$dv HOME=$H XDG_CONFIG_HOME=$H/.config "$app" >app-$n.log 2>&1 & ap=$!; pids+=($ap)
    sleep 8
    wid=$(DISPLAY=$dv xdotool search --name '^Varnock' | head -1)
    for s in system:capture_1 system:capture_2; do for p in Varnock:in_1 Varnock:in_2; do
        JACK_DEFAULT_SERVER=$sv jack_disconnect $s $p 2>/dev/null; done; done
    press() { DISPLAY=$dv xdotool mousemove --window "$wid" 531 148; sleep 0.2; DISPLAY=$dv xdotool mousedown 1; sleep 0.3; DISPLAY=$dv xdotool mouseup 1; }
    pp=$(play_into $sv Varnock:in_); sleep 0.5
    for k in $(seq "$n"); do press; sleep 2.2; press; sleep 1.5; done
    kill "$pp" 2>/dev/null; sleep 3
    local at shown hidden
    at=$(audio_thread $ap)
    [ -n "${SHOT:-}" ] && DISPLAY=$dv xwd -root -silent > "shot-$n.xwd"
    shown=$(cpu "$seconds" /proc/$ap/stat /proc/$ap/task/$at/stat)
    DISPLAY=$dv xdotool windowunmap "$wid"; sleep 2
    hidden=$(cpu "$seconds" /proc/$ap/stat /proc/$ap/task/$at/stat)
    DISPLAY=$dv xdotool windowmap "$wid"
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; sleep 1; rm -rf "$H"
    # whole shown, whole unmapped, thread shown, thread unmapped, xruns
    echo "$shown $hidden $(grep -c XRun jv-$n.log)" | awk '{print $1, $3, $2, $4, $5}'
}

measure_peer() {
    local n=$1 ss=vbs$$ ds=:$((250 + $$ % 40)) port=$((19000 + $$ % 900)) H pids=() sp gp q w i
    command -v sooperlooper >/dev/null && command -v slgui >/dev/null && [ -n "$tools" ] || { echo none; return; }
    jackd -n $ss -d dummy -r 48000 -p 1024 -C 2 -P 2 >js-$n.log 2>&1 & pids+=($!)
    Xvfb $ds -screen 0 1600x1100x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
    sleep 3
    H=$(mktemp -d)
    [ -f noseq.so ] || gcc -O2 -shared -fPIC -o noseq.so "$tools/noseq.c"
    LD_PRELOAD=$PWD/noseq.so JACK_DEFAULT_SERVER=$ss sooperlooper -l 1 -c 2 -p $port -S $ss >sl-$n.log 2>&1 & sp=$!; pids+=($sp)
    sleep 3
    # Added one at a time: started with -l N, only its first 15 loops answer.
    for i in $(seq $((n - 1))); do python3 "$tools/osc.py" $port /loop_add i:2 f:40.0; sleep 0.4; done; sleep 2
    q=$(play_into $ss sooperlooper:common_in_); sleep 0.5
    python3 "$tools/osc.py" $port /sl/-1/hit s:record; sleep 2.25; python3 "$tools/osc.py" $port /sl/-1/hit s:record; sleep 0.5
    kill "$q" 2>/dev/null
    DISPLAY=$ds HOME=$H JACK_DEFAULT_SERVER=$ss slgui -H 127.0.0.1 -P $port -N -S $ss >slgui-$n.log 2>&1 & gp=$!; pids+=($gp)
    sleep 4
    for w in $(DISPLAY=$ds xdotool search --onlyvisible --name '^SooperLooper'); do
        DISPLAY=$ds xdotool windowsize $w 1600 1100 windowmove $w 0 0; done
    sleep 3
    local figures
    figures=$(cpu "$seconds" /proc/$sp/stat /proc/$gp/stat)
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; sleep 1; rm -rf "$H"
    echo "$figures" | awk '{printf "%.4f %.4f\n", $1 + $2, $1}'
}

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %-9s %-9s %-9s %-9s %-9s %-9s %-10s %-12s %s\n' loops shown unmapped "thread" "thread/u" "peer" "peer-eng" "shown/peer" "unmap-thread" xruns
for n in "${counts[@]}"; do
    read -r vs vh va vha xr < <(measure_varnock "$n")
    read -r peer engine < <(measure_peer "$n")
    ratio=none
    [ "$peer" != none ] && ratio=$(awk -v a="$vs" -v b="$peer" 'BEGIN{printf "%.2f", a/b}')
    over=$(awk -v a="$vh" -v b="$vha" 'BEGIN{printf "%+.4f", a-b}')
    printf '%-6s %-9s %-9s %-9s %-9s %-9s %-9s %-10s %-12s %s\n' "$n" "$vs" "$vh" "$va" "$vha" "$peer" "${engine:-none}" "$ratio" "$over" "$xr"
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "shown/peer: the whole process with its window shown over SooperLooper + slgui (goal <= 0.7);"
echo "unmap-thread: the unmapped process's CPU above its audio thread's (goal <= +0.02)."
