# Sourced by the other scripts: shared build settings.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${VARNOCK_JOBS:-$(nproc)}
# Lets clones and worktrees share one ccache for JUCE's long compile.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime,pch_defines

# Runs a command on a virtual display when there is no real one. Like a desktop, that display
# names its theme through a settings manager (see desktop-settings.sh).
with_display() {
    if [ -z "${DISPLAY:-}" ]; then
        xvfb-run -a -s "-screen 0 1920x1080x24" bash "$root/scripts/desktop-settings.sh" "$@"
    else
        "$@"
    fi
}

# The VST3 that scripts/test.sh built: what the validators check.
vst3_bundle="$root/build/test/Varnock_artefacts/Debug/VST3/Varnock.vst3"

# Stops a validator's script when the bundle it checks is not built.
need_bundle() {
    [ -d "$vst3_bundle" ] && return 0
    echo "$(basename "$0"): $vst3_bundle is not built; run scripts/test.sh first" >&2
    exit 2
}

# A validator built once from its source beside the project, kept in the user's cache under a
# key of that source so clean clones share it; prints the executable's path.
#   cached_tool NAME KEY PATH_IN_BUILD BUILD_SCRIPT
cached_tool() {
    local out="${XDG_CACHE_HOME:-$HOME/.cache}/varnock/$1-$2"
    if [ -x "$out/$3" ]; then
        echo "$out/$3"
        return
    fi
    mkdir -p "$(dirname "$out")"
    bash "$4" "$out" | tail -n 1
}
