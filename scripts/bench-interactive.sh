#!/usr/bin/env bash
# Times the interactive tarvex de-compressing a large generated data file in an 80 x 25 tmux
# terminal (Enter at the file chooser until the run's last row is on the screen) against
# tarvex-convert on the same file, with its rows and with --quiet, in rotating order round by
# round; prints best and median of each and the interactive program's ratio to the converter.
# Checks that the last screen is the same for every build and that the interactive program's CSV
# files are the converter's.
#   scripts/bench-interactive.sh [FOLDER] [NAME=BIN_DIR]...
#       the runs write below FOLDER (default: TMPDIR or /tmp); each NAME=BIN_DIR adds the
#       programs of another build (an old one copied aside, say) beside this tree's release build
#   FLIGHTS (129), BYTES per flight (130000), ROUNDS (9), CPUS (a taskset list for every run)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

flights=${FLIGHTS:-129}
bytes=${BYTES:-130000}
rounds=${ROUNDS:-9}
parent=$(realpath "${1:-${TMPDIR:-/tmp}}")
shift || true

scripts/build-release.sh tarvex tarvex-convert tarvex-sample
bin=$PWD/build/release/tools
scripts=$PWD/scripts

work=$(mktemp -d "$parent/tarvex-bench-interactive.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$bin/tarvex-sample" --flights "$flights" --bytes-per-flight "$bytes" --seed 1 \
    --output "$work/big.DAT"
echo "data file:            $(stat -c %s "$work/big.DAT") bytes, $flights flights of about $bytes bytes"
echo "output file system:   $(stat -f -c %T "$work") ($work)"
echo "rounds:               $rounds, the configurations in rotating order${CPUS:+; on CPUs $CPUS}"
python3 "$scripts/bench_interactive.py" "$work" "$rounds" "$@" "this=$bin"
