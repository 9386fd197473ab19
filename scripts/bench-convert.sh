#!/usr/bin/env bash
# Times tarvex-convert on a large generated data file and on a folder of many small ones, with
# one thread, with two threads pinned to two CPUs and with the default number, against the file
# system's floors, and reads the peak resident memory of each. The configurations run in rotating
# order round by round (A B C D E, then B C D E A, ...), so load that changes while the script
# runs falls on all of them alike; each prints its best and median. The floors, measured in one
# process on one thread and on as many as the default uses (scripts/bench_rounds.py): copying
# the CSV files, and reading the data files plus writing the CSV files' bytes.
#   scripts/bench-convert.sh [FOLDER]   the runs write below FOLDER (default: TMPDIR or /tmp), so
#                                       the figures are those of FOLDER's file system
#   FLIGHTS (129), BYTES per flight (130000), ROUNDS (9), SMALL_FILES of 3 flights (500; 0: none)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

flights=${FLIGHTS:-129}
bytes=${BYTES:-130000}
rounds=${ROUNDS:-9}
small_files=${SMALL_FILES:-500}
parent=$(realpath "${1:-${TMPDIR:-/tmp}}")

scripts/build-release.sh tarvex-convert tarvex-sample io_floor
bin=$PWD/build/release/tools
floor=$PWD/build/release/bench/io_floor
scripts=$PWD/scripts

work=$(mktemp -d "$parent/tarvex-bench.XXXXXX")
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

peak_kb() {
    rm -rf mem && mkdir mem
    /usr/bin/time -f "%M" "$@" --quiet --output-dir mem 2>&1 >/dev/null | tail -1
}

# Two CPUs this process may run on, for the pinned two-thread run; the default runs a worker on
# every CPU but one and the thread that names the files on that one: a thread per CPU, at most 16
# workers.
two_cpus=$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')
default_jobs=$(python3 -c 'import os; print(min(len(os.sched_getaffinity(0)), 16))')

rm -rf reference && mkdir reference && "$bin/tarvex-convert" --quiet --output-dir reference big.DAT
data_bytes=$(stat -c %s big.DAT)
csv_bytes=$(cat reference/*.CSV | wc -c)
csv_lines=$(cat reference/*.CSV | wc -l)
csv_files=$(find reference -name '*.CSV' | wc -l)

echo "data file:            $data_bytes bytes, $flights flights of about $bytes bytes, $records records"
echo "CSV output:           $csv_files files, $csv_lines lines, $csv_bytes bytes"
# stat -f names ext4 "ext2/ext3" (they share one magic number); df reads the mount table.
echo "output file system:   $(df --output=fstype . | tail -1) ($PWD)"
echo "rounds:               $rounds, the configurations in rotating order"
python3 "$scripts/bench_rounds.py" --bin "$bin" --floor "$floor" --two-cpus "$two_cpus" \
    --jobs "$default_jobs" --rounds "$rounds" --reference reference --records "$records" \
    "$PWD/big.DAT"
pinned_now() {
    echo "tasks last on CPUs $two_cpus, by their share of CPU over their lives:"
    ps -eo psr=,pcpu=,comm= --sort=-pcpu |
        awk -v cpus=",$two_cpus," 'index(cpus, "," $1 ",") { print "  " $0 }' | head -5
}
pinned_now

if [ "$small_files" -gt 0 ]; then
    mkdir small small-reference
    for i in $(seq 1 "$small_files"); do
        "$bin/tarvex-sample" --flights 3 --seed "$i" --first-flight $((3 * i)) \
            --output "small/R$(printf %04d "$i").DAT"
    done
    (cd small-reference && "$bin/tarvex-convert" --quiet --jobs 1 ../small/*.DAT)
    echo
    echo "$small_files data files of 3 flights: $(find small-reference -name '*.CSV' | wc -l)" \
        "CSV files, $(cat small-reference/*.CSV | wc -c) bytes"
    python3 "$scripts/bench_rounds.py" --bin "$bin" --floor "$floor" --two-cpus "$two_cpus" \
        --jobs "$default_jobs" --rounds "$rounds" --reference small-reference "$PWD"/small/*.DAT
    pinned_now
fi
echo "peak resident memory (goal: under 10240 kB):"
echo "  --jobs 1:           $(peak_kb "$bin/tarvex-convert" --jobs 1 big.DAT) kB"
echo "  --jobs 2:           $(peak_kb "$bin/tarvex-convert" --jobs 2 big.DAT) kB"
echo "  default:            $(peak_kb "$bin/tarvex-convert" big.DAT) kB"
echo "  --jobs 32:          $(peak_kb "$bin/tarvex-convert" --jobs 32 big.DAT) kB"
echo "  1-flight file:      $(peak_kb "$bin/tarvex-convert" small.DAT) kB"
if [ "$small_files" -gt 0 ]; then
    echo "  small files, default: $(peak_kb "$bin/tarvex-convert" small/*.DAT) kB"
fi
