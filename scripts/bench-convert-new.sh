#!/usr/bin/env bash
# Times tarvex-convert --new on a folder whose data files are all converted already (every file
# is skipped) against the floor the check cannot go below: listing the folder and reading the
# CSV files' header lines (head -q -n 7 F*.CSV). The two run in alternating rounds (A B, B A, ...)
# so load that changes while the script runs falls on both alike; each prints its best and
# median, and the ratio of the two.
#   scripts/bench-convert-new.sh [FOLDER]   the folder is made below FOLDER (default: TMPDIR
#                                           or /tmp)
#   FILES (500) data files of FLIGHTS (3) flights of BYTES (4000) bytes each, ROUNDS (11)
set -euo pipefail
cd "$(dirname "$0")/.."

files=${FILES:-500}
flights=${FLIGHTS:-3}
bytes=${BYTES:-4000}
rounds=${ROUNDS:-11}
parent=$(realpath "${1:-${TMPDIR:-/tmp}}")

scripts/build-release.sh tarvex-convert tarvex-sample
bin=$PWD/build/release/tools

work=$(mktemp -d "$parent/tarvex-bench-new.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
for ((i = 0; i < files; i++)); do
    "$bin/tarvex-sample" --flights "$flights" --bytes-per-flight "$bytes" --seed "$((i + 1))" \
        --first-flight "$((i * flights + 1))" --output "$(printf 'R%04d.DAT' "$i")" >/dev/null
done
"$bin/tarvex-convert" --quiet R*.DAT
echo "$files data files, $(ls F*.CSV | wc -l) CSV files; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$bin/tarvex-convert" "$rounds" <<'PY'
import statistics, subprocess, sys, time
convert, rounds = sys.argv[1], int(sys.argv[2])
configs = [
    ("tarvex-convert --new", f"'{convert}' --new --quiet R*.DAT"),
    ("head -q -n 7 F*.CSV", "head -q -n 7 F*.CSV >/dev/null"),
]
times = {name: [] for name, _ in configs}
for r in range(rounds):
    order = configs if r % 2 == 0 else configs[::-1]
    for name, command in order:
        t0 = time.perf_counter_ns()
        done = subprocess.run(["bash", "-c", command], stdout=subprocess.PIPE)
        times[name].append((time.perf_counter_ns() - t0) / 1e6)
        if done.returncode != 0 or done.stdout:
            sys.exit(f"{name}: exit status {done.returncode}, output {done.stdout[:200]!r}")
for name, ms in times.items():
    print(f"{name:24} best {min(ms):7.1f} ms  median {statistics.median(ms):7.1f} ms")
new, floor = (times[name] for name, _ in configs)
print(f"ratio: best {min(new) / min(floor):.2f}x  median {statistics.median(new) / statistics.median(floor):.2f}x")
PY
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
