#!/usr/bin/env bash
# Builds the given targets in the release preset, for the scripts that measure the programs. The
# preset also builds the benchmarks; a tree without them still builds the programs.
#   scripts/build-release.sh TARGET...
set -euo pipefail
cd "$(dirname "$0")/.."
extra=()
[ -f bench/CMakeLists.txt ] || extra=(-DTARVEX_BENCHMARKS=OFF)
cmake --preset release "${extra[@]}" >/dev/null
cmake --build --preset release -j8 --target "$@" >/dev/null
