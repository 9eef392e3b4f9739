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
