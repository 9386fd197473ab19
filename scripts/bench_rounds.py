"""The timed rounds of scripts/bench-convert.sh for one folder of data files.

Each round runs every configuration once, starting one further along than the round before
(A B C ..., then B C ... A, ...), so a change of the machine's load while the script runs falls
on every configuration alike rather than on one block of runs. Prints the best and the median of
each, and the ratios of each tarvex-convert run to every floor.

The floors are measured in one process by io_floor (its own clock, no process start counted per
thread): copying the CSV files, and reading the data files plus writing the CSV files' bytes, on
one thread and on as many as the default uses. Beside them: cp of the CSV files as one process,
and the start and exit of a process that does nothing, which every tarvex-convert run includes.

    bench_rounds.py --bin BIN --floor IO_FLOOR --two-cpus 0,1 --jobs N --rounds R
                    --reference DIR [--records N] DATA_FILE...
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BUSY_FIELDS = (0, 1, 2, 5, 6, 7)  # user nice system irq softirq steal


def cpu_busy_ticks(cpus):
    busy = 0
    with open("/proc/stat") as stat:
        for line in stat:
            name, *fields = line.split()
            if name.startswith("cpu") and name[3:].isdigit() and int(name[3:]) in cpus:
                busy += sum(int(fields[i]) for i in BUSY_FIELDS)
    return busy


class Pinned:
    """What ran on the pinned CPUs during the pinned runs: their busy time against the run's."""

    def __init__(self, cpus):
        self.cpus = cpus
        self.busy_s = 0.0
        self.own_s = 0.0
        self.wall_s = 0.0


def run_process(argv, out, pinned=None):
    shutil.rmtree(out, ignore_errors=True)
    os.mkdir(out)
    before = cpu_busy_ticks(pinned.cpus) if pinned else 0
    t0 = time.perf_counter_ns()
    process = subprocess.Popen(argv, stdout=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter_ns() - t0
    text = process.stdout.read()
    process.stdout.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]}: exit status {os.waitstatus_to_exitcode(status)}")
    if pinned:
        pinned.busy_s += (cpu_busy_ticks(pinned.cpus) - before) / os.sysconf("SC_CLK_TCK")
        pinned.own_s += usage.ru_utime + usage.ru_stime
        pinned.wall_s += elapsed / 1e9
    return elapsed, text


def whole_process(argv_of, pinned=None):
    return lambda out: run_process(argv_of(out), out, pinned)[0]


def own_clock(argv_of):
    return lambda out: int(run_process(argv_of(out), out)[1])


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--bin", required=True)
    p.add_argument("--floor", required=True)
    p.add_argument("--two-cpus", required=True)
    p.add_argument("--jobs", type=int, required=True)
    p.add_argument("--rounds", type=int, required=True)
    p.add_argument("--reference", required=True)
    p.add_argument("--records", type=int, default=0)
    p.add_argument("data", nargs="+")
    a = p.parse_args()
    convert = os.path.join(a.bin, "tarvex-convert")
    csvs = sorted(os.path.join(a.reference, f) for f in os.listdir(a.reference))
    csv_bytes = sum(os.path.getsize(f) for f in csvs)
    n = a.jobs
    data_list = tempfile.NamedTemporaryFile("w", suffix=".list", dir=".", delete=False)
    data_list.write("".join(d + "\n" for d in a.data))
    data_list.close()
    pinned = Pinned({int(c) for c in a.two_cpus.split(",")})

    def tarvex(*options, prefix=()):
        return lambda out: [*prefix, convert, "--quiet", *options, "--output-dir", out, *a.data]

    floors = [
        ("copy, 1 thread", own_clock(lambda out: [a.floor, "copy", "1", out, *csvs])),
        (f"copy, {n} threads", own_clock(lambda out: [a.floor, "copy", str(n), out, *csvs])),
        ("read+write, 1 thread",
         own_clock(lambda out: [a.floor, "readwrite", "1", out, data_list.name, *csvs])),
        (f"read+write, {n} threads",
         own_clock(lambda out: [a.floor, "readwrite", str(n), out, data_list.name, *csvs])),
        ("cp, 1 process", whole_process(lambda out: ["cp", *csvs, out])),
    ]
    runs = [
        ("--jobs 1", whole_process(tarvex("--jobs", "1"))),
        (f"--jobs 2 on CPUs {a.two_cpus}",
         whole_process(tarvex("--jobs", "2", prefix=("taskset", "-c", a.two_cpus)), pinned)),
        (f"default ({n} threads)", whole_process(tarvex())),
    ]
    configs = floors + runs + [("process start and exit", whole_process(lambda _: [a.floor,
                                                                                       "none"]))]
    times = {name: [] for name, _ in configs}
    load_before = load()
    for r in range(a.rounds):
        for k in range(len(configs)):
            name, measure = configs[(r + k) % len(configs)]
            times[name].append(measure("out"))
    load_after = load()
    shutil.rmtree("out", ignore_errors=True)
    os.unlink(data_list.name)

    print(f"load average (1, 5, 15 min): {load_before} before, {load_after} after")
    per = "ns/record" if a.records else ""
    print(f"{'':34}{'best':>10}{'median':>10}{per:>11}{'ns/byte':>9}")
    for name, _ in configs:
        best, median = min(times[name]), statistics.median(times[name])
        record = f"{best / a.records:11.1f}" if a.records else f"{'':11}"
        print(f"{name:34}{best / 1e6:8.2f}ms{median / 1e6:8.2f}ms{record}"
              f"{best / csv_bytes:9.3f}")
    print("tarvex-convert against each floor, best / median:")
    print(f"{'':34}" + "".join(f"{name[:22]:>24}" for name, _ in floors))
    for name, _ in runs:
        cells = []
        for floor, _ in floors:
            best = min(times[name]) / min(times[floor])
            median = statistics.median(times[name]) / statistics.median(times[floor])
            cells.append(f"{best:6.2f} / {median:5.2f}")
        print(f"{name:34}" + "".join(f"{c:>24}" for c in cells))
    others = pinned.busy_s - pinned.own_s
    print(f"CPUs {a.two_cpus} during the pinned runs: busy {pinned.busy_s * 1e3:.0f} ms of "
          f"{2 * pinned.wall_s * 1e3:.0f} ms, of which tarvex-convert {pinned.own_s * 1e3:.0f} ms"
          f" and other work about {max(others, 0) * 1e3:.0f} ms (clock ticks of "
          f"{1e3 / os.sysconf('SC_CLK_TCK'):.0f} ms)")


if __name__ == "__main__":
    main()
