#!/usr/bin/env bash
# clang-tidy and cppcheck over every source file of the project (not the tests' doubles alone).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/dev
[ -f "$build/compile_commands.json" ] || cmake --preset dev >/dev/null

# The Windows backends build with MinGW only; scripts/test-windows.sh checks them with cppcheck.
mapfile -t sources < <(git ls-files '*.cpp' | grep -E '^(platform|doubles|decoding|common|conversion|state|download|menus|generator|report|tools|docs)/' \
    | grep -v -E '(^|/)windows/|_win32\.cpp$')

echo "== clang-tidy (${#sources[@]} files)"
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>&1 \
    | { grep -v -E '^[0-9]+ warnings? generated|^Suppressed|^Use -header-filter' || true; } \
    | tee "$build/clang-tidy.log"
if grep -q -E 'error:|warning:' "$build/clang-tidy.log"; then
    echo "clang-tidy found problems" >&2
    exit 1
fi

echo "== cppcheck"
cppcheck --quiet --error-exitcode=1 --std=c++20 --language=c++ --inline-suppr \
    --enable=warning,performance,portability \
    --suppress=missingIncludeSystem \
    -I . -I "$build/generated" "${sources[@]}"
echo "static analysis clean"
