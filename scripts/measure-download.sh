#!/usr/bin/env bash
# Measures downloads by the real tarvex from the monitor simulator over a pseudo-terminal:
#   scripts/measure-download.sh paced [BYTES]   paced at 19200 baud (1 MB: about 9 minutes)
#   scripts/measure-download.sh burst [BYTES]   unpaced (default 10 MB)
# Prints the bytes lost and the CPU tarvex used while waiting and while receiving.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-paced}
case "$mode" in
    paced) bytes=${2:-1000000} ;;
    burst) bytes=${2:-10000000} ;;
    *) echo "usage: $0 paced|burst [BYTES]" >&2; exit 2 ;;
esac
cmake -S . -B build/measure -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_TESTS=OFF \
    >/dev/null
cmake --build build/measure -j 8 --target tarvex tarvex-sample tarvex-monitor-sim >/dev/null
bin=build/measure/tools
exec python3 tests/e2e/measure_download.py "$bin/tarvex" "$bin/tarvex-sample" \
    "$bin/tarvex-monitor-sim" "$bytes" "$mode"
