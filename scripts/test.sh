#!/usr/bin/env bash
# Builds Tarvex and runs every check: the folders' layering (docs/layers.txt), static analysis
# (clang-tidy, cppcheck), the whole tree built once with clang (warnings as errors), each fuzz
# target for a short time, then every test in the debug build (warnings as errors) and once more
# under AddressSanitizer and UndefinedBehaviorSanitizer.
#   FUZZ_SECONDS (30): how long each fuzz target runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

echo "== layers"
python3 scripts/check_layers.py

echo "== static analysis"
cmake --preset dev >/dev/null
scripts/static-analysis.sh

echo "== clang build"
# Built once, not tested: clang reports an ignored result of a virtual call (a failure dropped
# through FileSystem or SerialPort), which GCC does not.
cmake --preset clang >/dev/null
cmake --build --preset clang -j "$jobs"

echo "== fuzzing, ${FUZZ_SECONDS:-30} seconds per target"
scripts/fuzz.sh "${FUZZ_SECONDS:-30}"

for preset in dev asan; do
    echo "== $preset build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "== $preset tests"
    ctest --preset "$preset" -j "$jobs"
done
