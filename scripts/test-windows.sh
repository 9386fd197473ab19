#!/usr/bin/env bash
# Builds the Windows programs with MinGW-w64 and tests them under Wine: cppcheck over the
# Windows sources, every unit test (the logic tests unchanged, the Windows platform tests),
# the end-to-end test of tarvex.exe in a terminal (a download from the simulator through a
# pseudo-terminal that Wine knows as COM1, then De-Compress New Data), and the zip for users
# (its layout, the guide's line ends, stripped programs: tests/e2e/windows/check_zip.py).
# The simulator, the sample writer, the converter and the report of the Linux build (build/dev) feed and
# check the end-to-end test; they are built first when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
jobs=$(nproc)
started=$(date +%s)

echo "== cppcheck (Windows sources)"
mapfile -t sources < <(git ls-files '*.cpp' | grep -E '^(platform|tools)/' | grep -E '(^|/)windows/|_win32\.cpp$')
cppcheck --quiet --error-exitcode=1 --std=c++20 --language=c++ --inline-suppr \
    --enable=warning,performance,portability --suppress=missingIncludeSystem \
    --platform=win64 -D_WIN32 -I . "${sources[@]}"

echo "== native tools for the end-to-end test"
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs" --target tarvex-monitor-sim tarvex-sample tarvex-convert \
    tarvex-report

echo "== Wine"
# The server, the prefix and the desktop are made once, before the build: test discovery
# already runs the test programs. They are stopped again at the end.
trap 'scripts/wine-run.sh --stop' EXIT
scripts/wine-run.sh cmd /c exit 0 </dev/null >/dev/null 2>&1

echo "== windows build"
cmake --preset windows -DTARVEX_NATIVE_BUILD_DIR="$PWD/build/dev" >/dev/null
cmake --build --preset windows -j "$jobs"

echo "== windows tests (under Wine)"
ctest --preset windows -j "$jobs"

echo "== windows zip"
cpack --preset windows >/dev/null
zip=build/windows/package/tarvex-$(sed -n 's/^project(tarvex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-windows-x86_64.zip
python3 tests/e2e/windows/check_zip.py "$zip" x86_64-w64-mingw32-objdump
echo "$zip"
echo "Windows stage: $(($(date +%s) - started)) s"
