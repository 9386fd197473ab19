#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tarvex need, when missing.
#   scripts/install-deps.sh run       what scripts/run.sh needs to build the programs and show
#                                     the demo: a C++ compiler, CMake, Ninja and ncurses
#   scripts/install-deps.sh           the Linux build and every check of scripts/test.sh, the
#                                     VM test (tests/vm), the Python module and the analysis
#                                     tools its tests read with
#   scripts/install-deps.sh windows   also the Windows cross build and Wine to test it
set -euo pipefail

run_packages=(g++ cmake ninja-build libncurses-dev)
case "${1:-}" in
    run) packages=("${run_packages[@]}") ;;
    "" | windows)
        packages=(
            "${run_packages[@]}"
            build-essential pkg-config
            libgtest-dev libgmock-dev libbenchmark-dev
            tmux socat python3 time
            chromium
            clang libclang-rt-14-dev clang-tidy cppcheck clang-format
            # the VM test (tests/vm): the guest's kernel comes from apt-get download, unpacked
            # under build/, never installed
            qemu-system-x86 busybox-static udev
            python3-dev python3-pybind11 pybind11-dev python3-numpy python3-pandas python3-pytest
            csvkit sqlite3
        )
        ;;
    *)
        echo "usage: $0 [run | windows]" >&2
        exit 2
        ;;
esac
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
