#!/usr/bin/env bash
# Times tarvex-convert on a large generated data file against copying the CSV files it makes
# (whole processes, in the same run of this script), with one thread, with two threads pinned
# to two CPUs, and with the default number, and reads the peak resident memory of each.
#   FLIGHTS (129), BYTES per flight (130000), RUNS (5, the best run counts)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

flights=${FLIGHTS:-129}
bytes=${BYTES:-130000}
runs=${RUNS:-5}

# The release preset also builds the benchmarks; a tree without them still builds the programs.
extra=()
[ -f bench/CMakeLists.txt ] || extra=(-DTARVEX_BENCHMARKS=OFF)
cmake --preset release "${extra[@]}" >/dev/null
cmake --build --preset release -j8 --target tarvex-convert tarvex-sample >/dev/null
bin=$PWD/build/release/tools

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$bin/tarvex-sample" --flights "$flights" --bytes-per-flight "$bytes" --seed 1 --output big.DAT
"$bin/tarvex-sample" --flights 1 --bytes-per-flight 4000 --seed 1 --output small.DAT

# The records of the data file, counted by the layout rules alone: after each flight's 15-byte
# header, a record is its flag byte, the copy, the repeat count, one presence and one sign byte
# per flag bit (sign bytes for bits 0 to 5 only), a value byte per presence bit, and a check byte.
records=$(python3 - big.DAT <<'EOF'
import re, sys
data = open(sys.argv[1], "rb").read()
lengths = [2 * int(m.group(1)) for m in re.finditer(rb"\$D,[^,]*,(\d+)", data)]
pos = data.index(b"\n", data.index(b"\n$L") + 1) + 1
count = 0
for length in lengths:
    block, pos = data[pos:pos + length], pos + length
    at = 15
    while at < len(block):
        flags = block[at]
        maps = [g for g in range(8) if flags >> g & 1]
        presence = block[at + 3:at + 3 + len(maps)]
        at += 3 + len(maps) + len([g for g in maps if g < 6])
        at += sum(bin(b).count("1") for b in presence) + 1
        count += 1
print(count)
EOF
)

now() { date +%s%N; }
ms() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1e6 }'; }

# The best of RUNS for a command run in a fresh folder `out`.
best_ns() {
    local best="" t0 t1
    for ((i = 1; i <= runs; i++)); do
        rm -rf out copy && mkdir out copy
        t0=$(now)
        "$@"
        t1=$(now)
        if [ -z "$best" ] || [ $((t1 - t0)) -lt "$best" ]; then best=$((t1 - t0)); fi
    done
    echo "$best"
}

peak_kb() {
    rm -rf mem && mkdir mem
    /usr/bin/time -f "%M" "$@" --quiet --output-dir mem 2>&1 >/dev/null | tail -1
}

# Two CPUs this process may run on, for the pinned two-thread run.
two_cpus=$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')
default_jobs=$(python3 -c 'import os; print(len(os.sched_getaffinity(0)))')

one=$(best_ns "$bin/tarvex-convert" --quiet --jobs 1 --output-dir out big.DAT)
two=$(best_ns taskset -c "$two_cpus" "$bin/tarvex-convert" --quiet --jobs 2 --output-dir out big.DAT)
all=$(best_ns "$bin/tarvex-convert" --quiet --output-dir out big.DAT)
rm -rf reference && mkdir reference && "$bin/tarvex-convert" --quiet --output-dir reference big.DAT
copy=$(best_ns cp reference/*.CSV copy/)

data_bytes=$(stat -c %s big.DAT)
csv_bytes=$(cat reference/*.CSV | wc -c)
csv_lines=$(cat reference/*.CSV | wc -l)
csv_files=$(find reference -name '*.CSV' | wc -l)

figures() {
    local label=$1 ns=$2 goal=$3
    awk -v l="$label" -v n="$ns" -v c="$copy" -v r="$records" -v b="$csv_bytes" -v g="$goal" \
        'BEGIN { printf "%-28s %7.1f ms  %6.1f ns/record  %5.2f ns/byte  %5.2f x cp (goal: at most %s)\n",
                 l, n / 1e6, n / r, n / b, n / c, g }'
}

echo "data file:            $data_bytes bytes, $flights flights of about $bytes bytes, $records records"
echo "CSV output:           $csv_files files, $csv_lines lines, $csv_bytes bytes"
echo "cp of the CSV files:  $(ms "$copy") ms (best of $runs)"
figures "tarvex-convert --jobs 1:" "$one" 3.5
figures "--jobs 2 on CPUs $two_cpus:" "$two" 2.0
figures "default ($default_jobs threads):" "$all" 1.0
echo "peak resident memory (goal: under 10240 kB):"
echo "  --jobs 1:           $(peak_kb "$bin/tarvex-convert" --jobs 1 big.DAT) kB"
echo "  --jobs 2:           $(peak_kb "$bin/tarvex-convert" --jobs 2 big.DAT) kB"
echo "  default:            $(peak_kb "$bin/tarvex-convert" big.DAT) kB"
echo "  --jobs 32:          $(peak_kb "$bin/tarvex-convert" --jobs 32 big.DAT) kB"
echo "  1-flight file:      $(peak_kb "$bin/tarvex-convert" small.DAT) kB"
