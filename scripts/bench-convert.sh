#!/usr/bin/env bash
# Times tarvex-convert on a large generated data file against copying the CSV files it makes,
# and reads the converter's peak resident memory for a large and a small file.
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

now() { date +%s%N; }
best_convert=""
best_copy=""
for ((i = 1; i <= runs; i++)); do
    rm -rf out copy && mkdir out copy
    t0=$(now)
    "$bin/tarvex-convert" --quiet --output-dir out big.DAT
    t1=$(now)
    cp out/*.CSV copy/
    t2=$(now)
    c=$(((t1 - t0) / 1000000))
    p=$(((t2 - t1) / 1000000))
    if [ -z "$best_convert" ] || [ "$c" -lt "$best_convert" ]; then best_convert=$c; fi
    if [ -z "$best_copy" ] || [ "$p" -lt "$best_copy" ]; then best_copy=$p; fi
done

peak_kb() {
    rm -rf mem && mkdir mem
    /usr/bin/time -v "$bin/tarvex-convert" --quiet --output-dir mem "$1" 2>&1 >/dev/null |
        awk -F': ' '/Maximum resident set size/ {print $2}'
}

data_bytes=$(stat -c %s big.DAT)
csv_bytes=$(cat out/*.CSV | wc -c)
csv_files=$(find out -name '*.CSV' | wc -l)
big_kb=$(peak_kb big.DAT)
small_kb=$(peak_kb small.DAT)
ratio=$(awk -v c="$best_convert" -v p="$best_copy" 'BEGIN { printf "%.2f", (p > 0 ? c / p : 0) }')

echo "data file:            $data_bytes bytes, $flights flights of about $bytes bytes"
echo "CSV output:           $csv_files files, $csv_bytes bytes"
echo "tarvex-convert:       $best_convert ms (best of $runs)"
echo "cp of the CSV files:  $best_copy ms (best of $runs)"
echo "convert / copy:       $ratio (goal: at most 2)"
echo "peak resident memory: $big_kb kB for the large file, $small_kb kB for a 1-flight file (goal: under 10240 kB)"
