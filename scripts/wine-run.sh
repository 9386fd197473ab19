#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's own Wine prefix (build/wine unless
# WINEPREFIX is set), for ctest and for the Windows end-to-end test.
#
# A cold Wine start costs seconds per program, and background Wine processes inherit and hold
# the caller's output pipes open (a piped run then hangs until the server ends). So the first
# call makes the prefix and starts one persistent wineserver with every standard stream
# redirected; later calls find it running and start in a fraction of a second.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export WINEPREFIX="${WINEPREFIX:-$here/../build/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

wine64=$(command -v wine64 || true)
[ -n "$wine64" ] || wine64=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver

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
        touch "$WINEPREFIX/.tarvex-ready"
    fi
    flock -u 9
    exec 9>&-
}

ensure_server
exec "$wine64" "$@"
