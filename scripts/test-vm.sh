#!/usr/bin/env bash
# Runs the download checks on the kernel's own serial drivers in a small VM (tests/vm), alone:
# builds the dev preset first. The kernel package and the initramfs go to build/vm-cache.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)"
ctest --preset dev -L vm
