"""Measures a download by the real tarvex from the monitor simulator over a pseudo-terminal:
bytes lost, and the CPU time tarvex used while waiting and while receiving.

    measure_download.py TARVEX TARVEX_SAMPLE TARVEX_MONITOR_SIM BYTES paced|burst
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal import Terminal  # noqa: E402


def cpu_seconds(pid):
    # schedstat counts nanoseconds on a CPU; /proc/<pid>/stat only whole clock ticks, too
    # coarse for a fraction of a percent over half a minute.
    try:
        with open("/proc/%d/schedstat" % pid) as f:
            return int(f.read().split()[0]) / 1e9
    except FileNotFoundError:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    tarvex, sample, simulator = (os.path.abspath(p) for p in sys.argv[1:4])
    size, mode = int(sys.argv[4]), sys.argv[5]
    work = tempfile.mkdtemp(prefix="tarvex-measure-")
    sent_path = os.path.join(work, "sent.DAT")
    per_flight = 100000
    subprocess.run([sample, "--flights", str(max(1, size // per_flight)), "--bytes-per-flight",
                    str(min(per_flight, size)), "--output", sent_path], check=True,
                   capture_output=True)
    link = os.path.join(work, "port")
    # The simulator is started only after the idle measurement, so tarvex waits on a port that
    # exists and stays silent.
    master, slave = os.openpty()
    os.symlink(os.ttyname(slave), link)
    os.close(slave)
    with Terminal(tarvex, env={"TARVEX_COM1": link}) as term:
        term.wait_for("Waiting to Download Data.")
        pid = term.pid()
        before, t0 = cpu_seconds(pid), time.monotonic()
        time.sleep(10)
        idle = (cpu_seconds(pid) - before) / (time.monotonic() - t0)
        os.unlink(link)
        os.close(master)  # tarvex sees the port go, and retries until the simulator's appears
        options = ["--burst"] if mode == "burst" else []
        sim = subprocess.Popen([simulator, "--create-pty", link, "--start-delay", "0.5",
                                "--linger", "10", *options, sent_path])
        term.wait_for("Downloading...", timeout=30)
        before, t0 = cpu_seconds(pid), time.monotonic()
        term.wait_for("Download End", timeout=7200)
        receiving_cpu, receiving_time = cpu_seconds(pid) - before, time.monotonic() - t0
        rows = term.wait_for("   New Download File: R", timeout=30)
        name = rows[21].split("New Download File: ")[1].strip()
        sim.wait(60)
        with open(sent_path, "rb") as f:
            sent = f.read()
        with open(os.path.join(term.folder, name), "rb") as f:
            received = f.read()
    lost = len(sent) - len(received)
    same = sent == received
    print("mode %s: sent %d bytes, received %d, lost %d, identical %s" %
          (mode, len(sent), len(received), lost, same))
    print("CPU while waiting: %.2f%% of one core" % (100 * idle))
    print("CPU while receiving: %.2f%% of one core over %.1f s (includes ~4-6 s quiet end)" %
          (100 * receiving_cpu / receiving_time, receiving_time))
    subprocess.run(["rm", "-rf", work])
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
