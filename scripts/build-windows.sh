#!/usr/bin/env bash
# Builds VORNA for Windows on Debian: installs the cross compiler, zlib for
# Windows, NSIS, Wine and GoogleTest's sources when they are missing, then
# cross-builds into build-windows/ (the program, its tests, the setup program
# and the plain ZIP). Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
pkgs=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev nsis wine64 wine googletest cmake ninja-build)
bash scripts/install-debian-packages.sh "${pkgs[@]}"
cmake -S windows -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" "$@"
cmake --build build-windows -j"$(nproc)"
