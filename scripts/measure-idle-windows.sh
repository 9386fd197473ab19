#!/usr/bin/env bash
# Measures the CPU time tarvex.exe uses under Wine for 10 seconds while it waits for a download
# on an open, quiet port (COM1 = a pseudo-terminal of the simulator, the case in which the
# waiter looks at the port between short waits), and while it idles in the main menu. Wine's
# server and console process work on the program's behalf, so their time is shown too, after
# what the server uses with no program running at all.
# Usage: scripts/measure-idle-windows.sh [tarvex.exe] [native build folder]
#        (defaults: build/windows/tools/tarvex.exe, build/dev)
set -euo pipefail
cd "$(dirname "$0")/.."
exe="${1:-build/windows/tools/tarvex.exe}"
native="${2:-build/dev}"
PYTHONPATH=tests/e2e python3 - "$exe" "$native" <<'PY'
import os, shlex, subprocess, sys, tempfile, time
from terminal import Terminal

exe, native = (os.path.abspath(p) for p in sys.argv[1:3])
wine_run = os.path.abspath("scripts/wine-run.sh")
prefix = os.environ.get("WINEPREFIX") or os.path.abspath("build/wine")
subprocess.run([wine_run, "cmd", "/c", "exit", "0"], check=True, stdin=subprocess.DEVNULL,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

def cpu_seconds(pid):
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0]) / 1e9

def pids_named(fragment):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace")
            with open("/proc/%s/environ" % entry, "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if fragment in command and ("WINEPREFIX=" + prefix).encode() in environment:
            found.append(int(entry))
    return found

def prefix_server():
    """The wineserver of this prefix: it works in a folder named after the prefix's inode."""
    info = os.stat(prefix)
    folder = "server-%x-%x" % (info.st_dev, info.st_ino)
    for entry in os.listdir("/proc"):
        try:
            if entry.isdigit() and os.readlink("/proc/%s/cwd" % entry).endswith(folder):
                return int(entry)
        except OSError:
            pass
    raise SystemExit("no wineserver runs for " + prefix)

def measure(term, what):
    program = term.pid()
    helpers = pids_named("conhost.exe") + [prefix_server()]
    watched = [program] + helpers
    before = [cpu_seconds(p) for p in watched]
    start = time.monotonic()
    time.sleep(10)
    used = [cpu_seconds(p) - b for p, b in zip(watched, before)]
    elapsed = time.monotonic() - start
    print("%s: tarvex.exe %.4f s, with Wine's server and console %.4f s of CPU in %.1f s"
          " = %.3f%% of one core" % (what, used[0], sum(used), elapsed,
                                     100 * sum(used) / elapsed))

# What the server does for Wine's own idle processes (desktop, services), for comparison.
server = prefix_server()
before, start = cpu_seconds(server), time.monotonic()
time.sleep(10)
print("Wine's server with no program running: %.4f s of CPU in %.1f s = %.3f%% of one core"
      % (cpu_seconds(server) - before, time.monotonic() - start,
         100 * (cpu_seconds(server) - before) / (time.monotonic() - start)))

work = tempfile.mkdtemp(prefix="tarvex-idle-wine-")
sent = os.path.join(work, "sent.DAT")
subprocess.run([native + "/tools/tarvex-sample", "--output", sent], check=True)
link = os.path.join(work, "monitor-port")
com1 = os.path.join(prefix, "dosdevices", "com1")
if os.path.lexists(com1):
    os.unlink(com1)
os.symlink(link, com1)
simulator = subprocess.Popen([native + "/tools/tarvex-monitor-sim", "--create-pty", link,
                              "--start-delay", "60", sent], stderr=subprocess.DEVNULL)
launcher = os.path.join(work, "tarvex-under-wine")
with open(launcher, "w") as f:
    f.write("#!/bin/sh\nexec %s %s\n" % (shlex.quote(wine_run), shlex.quote(exe)))
os.chmod(launcher, 0o755)
try:
    with Terminal(launcher, env={"WINEPREFIX": prefix}) as term:
        term.wait_for("Waiting to Download Data", timeout=15)
        time.sleep(1)
        measure(term, "waiting on an open port")
        term.send("Escape")
        term.wait_for("End Program", timeout=10)
        measure(term, "idle in the main menu")
        term.send("Escape")
        term.wait_for_exit()
finally:
    simulator.kill()
    os.unlink(com1)
    subprocess.run(["rm", "-rf", work])
PY
