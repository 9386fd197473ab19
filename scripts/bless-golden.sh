#!/usr/bin/env bash
# Writes the expected outputs of the golden data files (tests/golden/expected/) from the
# current tarvex-convert. Run it only after a deliberate change of the output, and read the
# diff before committing it: the golden files exist to show that nothing else changed.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset dev >/dev/null
cmake --build --preset dev -j 8 --target tarvex-convert >/dev/null
python3 tests/golden/compare_golden.py build/dev/tools/tarvex-convert tests/golden --bless
git status --short tests/golden
