#!/usr/bin/env bash
# Builds Tarvex and shows its main job with no hardware: the monitor simulator sends a generated
# data file through a pseudo-terminal, and tarvex, started in demo/ with COM1 pointed at it,
# receives it into a new data file there. "De-Compress New Data" then makes its CSV files.
# It installs only what that needs (scripts/install-deps.sh run) and builds the programs alone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake --preset programs >/dev/null
cmake --build --preset programs -j "$(nproc)"
tools=$PWD/build/programs/tools

# The simulated monitor's own files stay out of the data folder's list (a hidden folder).
mkdir -p demo/.monitor
monitor=$PWD/demo/.monitor
if [ ! -e "$monitor/flights.DAT" ]; then
    "$tools/tarvex-sample" --flights 3 --output "$monitor/flights.DAT"
fi
port=$monitor/port
rm -f "$monitor/simulator.log" "$port"  # a link a killed run left would point at a stale pty
"$tools/tarvex-monitor-sim" --create-pty "$port" --start-delay 2 --linger 10 \
    "$monitor/flights.DAT" 2>"$monitor/simulator.log" &
simulator=$!
trap 'kill "$simulator" 2>/dev/null || true' EXIT
# tarvex would find no device and try again each second; it is nicer to start it once the
# simulator has published its end of the line.
for _ in $(seq 50); do
    if [ -L "$port" ] && [ -e "$port" ]; then break; fi
    if ! kill -0 "$simulator" 2>/dev/null; then
        cat "$monitor/simulator.log" >&2
        exit 1
    fi
    sleep 0.1
done
cd demo
TARVEX_COM1=$port "$tools/tarvex"
