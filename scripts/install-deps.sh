#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tarvex need, when missing.
#   scripts/install-deps.sh           the Linux build and its checks
#   scripts/install-deps.sh windows   also the Windows cross build and Wine to test it
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libncurses-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    tmux socat python3 time
    chromium
    clang libclang-rt-14-dev clang-tidy cppcheck clang-format
)
if [ "${1:-}" = windows ]; then
    # MinGW-w64 with POSIX threads (std::thread, the C++ library's clocks), Wine to run the
    # tests, and GoogleTest's sources to build it with the cross compiler.
    packages+=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64 googletest)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
