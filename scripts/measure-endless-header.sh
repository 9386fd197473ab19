#!/usr/bin/env bash
# Times tarvex-convert on a data file whose header never ends (one sound header line, then SIZE
# bytes of zeros, no line feed; default 1 GiB, made sparse so it costs no disk) and reads its
# peak resident memory. The sound line makes it a data file: without one it is refused at once.
# The file must be reported incomplete, in time proportional to its size and in memory that does
# not grow with it.
set -euo pipefail
cd "$(dirname "$0")/.."
size=${SIZE:-1G}

scripts/build-release.sh tarvex-convert
bin=$PWD/build/release/tools

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '$U,AB*7A\r\n' >ZEROS.DAT
truncate -s "$size" ZEROS.DAT

status=0
/usr/bin/time -f '%e %M' -o time.txt "$bin/tarvex-convert" ZEROS.DAT >rows.txt 2>errors.txt ||
    status=$?
read -r seconds peak_kb < <(tail -n 1 time.txt)
echo "data file:            one header line, then zero bytes to $(stat -c %s ZEROS.DAT) bytes, no line feed"
echo "tarvex-convert:       $seconds s, exit status $status"
echo "peak resident memory: $peak_kb kB"
echo "rows:                 $(grep -c . rows.txt) ($(grep -m1 incomplete rows.txt || echo 'no incomplete row'))"
