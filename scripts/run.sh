#!/usr/bin/env bash
# Builds Tarvex and starts it in demo/, a data folder holding a generated data file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
mkdir -p demo
if ! ls demo/*.DAT >/dev/null 2>&1; then
    build/release/tools/tarvex-sample --flights 3 --output demo/R031230.DAT
fi
cd demo
exec ../build/release/tools/tarvex
