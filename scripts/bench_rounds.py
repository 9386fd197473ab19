"""The timed rounds of scripts/bench-convert.sh, run in the folder it prepared (big.DAT and
reference/ with the CSV files tarvex-convert makes of it).

Each round runs every configuration once, starting one further along than the round before
(A B C D E, then B C D E A, ...), so a change of the machine's load while the script runs falls
on every configuration alike rather than on one block of runs. Prints the best and the median of
each, and its ratios to cp of the output on one thread.

    bench_rounds.py BIN TWO_CPUS DEFAULT_JOBS ROUNDS RECORDS CSV_BYTES
"""
import os
import shutil
import statistics
import subprocess
import sys
import time


def copy_on(threads, files):
    """cp of the output files, shared out over `threads` processes started together."""
    groups = [files[i::threads] for i in range(threads)]

    def start(out):
        return [subprocess.Popen(["cp", *[os.path.join("reference", f) for f in g], out])
                for g in groups if g]
    return start


def convert_with(convert, options, prefix=()):
    def start(out):
        return [subprocess.Popen([*prefix, convert, "--quiet", *options, "--output-dir", out,
                                  "big.DAT"])]
    return start


def timed(start):
    shutil.rmtree("out", ignore_errors=True)
    os.mkdir("out")
    t0 = time.perf_counter_ns()
    for process in start("out"):
        if process.wait() != 0:
            sys.exit(f"{process.args[0]}: exit status {process.returncode}")
    return time.perf_counter_ns() - t0


def main():
    bin_dir, two_cpus = sys.argv[1], sys.argv[2]
    default_jobs, rounds, records, csv_bytes = map(int, sys.argv[3:7])
    convert = os.path.join(bin_dir, "tarvex-convert")
    files = sorted(os.listdir("reference"))
    configs = [
        ("cp, 1 thread", copy_on(1, files), None),
        (f"cp, {default_jobs} threads", copy_on(default_jobs, files), None),
        ("tarvex-convert --jobs 1", convert_with(convert, ["--jobs", "1"]), "3.0"),
        (f"--jobs 2 on CPUs {two_cpus}",
         convert_with(convert, ["--jobs", "2"], ("taskset", "-c", two_cpus)), "1.8"),
        (f"default ({default_jobs} threads)", convert_with(convert, []), "0.5"),
    ]
    times = {name: [] for name, _, _ in configs}
    for r in range(rounds):
        for k in range(len(configs)):
            name, start, _ = configs[(r + k) % len(configs)]
            times[name].append(timed(start))
    shutil.rmtree("out", ignore_errors=True)

    floor_best = min(times[configs[0][0]])
    floor_median = statistics.median(times[configs[0][0]])
    print(f"{'':30}{'best':>10}{'median':>10}{'ns/record':>11}{'ns/byte':>9}"
          "   x cp 1 thread, best / median (goal)")
    for name, _, goal in configs:
        best, median = min(times[name]), statistics.median(times[name])
        goal_text = f" (at most {goal})" if goal else ""
        print(f"{name:30}{best / 1e6:8.1f}ms{median / 1e6:8.1f}ms{best / records:11.1f}"
              f"{best / csv_bytes:9.2f}   {best / floor_best:5.2f} / "
              f"{median / floor_median:5.2f}{goal_text}")


if __name__ == "__main__":
    main()
