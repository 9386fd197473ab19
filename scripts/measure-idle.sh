#!/usr/bin/env bash
# Measures the CPU time tarvex uses while it idles in the main menu for 10 seconds.
# Usage: scripts/measure-idle.sh [path/to/tarvex]   (default: build/dev/tools/tarvex)
set -euo pipefail
cd "$(dirname "$0")/.."
binary="${1:-build/dev/tools/tarvex}"
PYTHONPATH=tests/e2e python3 - "$binary" <<'PY'
import os, sys, time
from terminal import Terminal
from measure_download import cpu_seconds

# COM1 names no device, so no port is ever opened: the download screen's status row says
# "Com Idle" whatever it shows about the device, and Esc leaves it for the main menu.
with Terminal(sys.argv[1], env={"TARVEX_COM1": "/dev/tarvex-idle-missing"}) as term:
    term.wait_for("Com Idle")
    term.send("Escape")
    term.wait_for("End Program")
    pid = term.pid()
    before, start = cpu_seconds(pid), time.monotonic()
    time.sleep(10)
    used, elapsed = cpu_seconds(pid) - before, time.monotonic() - start
    term.send("Escape")
    term.wait_for_exit()
print("idle in the main menu: %.4f CPU seconds in %.1f s = %.3f%% of one core"
      % (used, elapsed, 100 * used / elapsed))
PY
