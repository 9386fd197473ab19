#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's own Wine prefix (build/wine unless
# WINEPREFIX is set), for ctest and for the Windows end-to-end test.
#
# A cold Wine start costs seconds per program, and background Wine processes inherit and hold
# the caller's output pipes open (a piped run then hangs until the server ends). So the first
# call makes the prefix and starts one persistent wineserver with every standard stream
# redirected; later calls find it running and start in a fraction of a second.
#
# Wine's console starts its desktop process at the first key a program reads; with no display
# here that start waits 10 s for a service that never comes, and the console (keys and screen)
# stands still meanwhile. The desktop is therefore started once with the server and kept alive
# by an idle cmd.exe (reading a FIFO nobody writes to), so no program run pays for it.
#   scripts/wine-run.sh --stop   ends the server and everything it runs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export WINEPREFIX="${WINEPREFIX:-$here/../build/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

wine64=$(command -v wine64 || true)
[ -n "$wine64" ] || wine64=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver

keep_desktop_alive() {
    local fifo="$WINEPREFIX/.tarvex-keepalive" pidfile="$WINEPREFIX/.tarvex-keepalive.pid"
    if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then return; fi
    [ -p "$fifo" ] || mkfifo "$fifo"
    "$wine64" cmd.exe /q /k <>"$fifo" >/dev/null 2>&1 9>&- &
    echo $! >"$pidfile"
    # rundll32 makes a window, which brings the desktop up; it returns once the desktop is there.
    "$wine64" rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1 9>&- || true
}

ensure_server() {
    mkdir -p "$WINEPREFIX"
    # Parallel tests start together: one of them sets the prefix up, the others wait for it.
    # Nothing started here may keep the lock descriptor, or the next caller waits for ever.
    exec 9>"$WINEPREFIX/.tarvex-setup.lock"
    flock 9
    # Starts the server when none runs (after a reboot, say); with one running this fails
    # harmlessly.
    "$wineserver" -p </dev/null >/dev/null 2>&1 9>&- || true
    if [ ! -f "$WINEPREFIX/.tarvex-ready" ]; then
        "$wine64" wineboot -i </dev/null >/dev/null 2>&1 9>&-
        # No display: Wine's desktop runs without a graphics driver instead of looking for one.
        "$wine64" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
            </dev/null >/dev/null 2>&1 9>&-
        touch "$WINEPREFIX/.tarvex-ready"
    fi
    keep_desktop_alive
    flock -u 9
    exec 9>&-
}

if [ "${1:-}" = "--stop" ]; then
    "$wineserver" -k 2>/dev/null || true
    rm -f "$WINEPREFIX/.tarvex-keepalive.pid"
    exit 0
fi
ensure_server
exec "$wine64" "$@"
