#!/usr/bin/env bash
# Builds VORNA for Windows on Debian: installs the cross compiler, zlib for
# Windows, NSIS, Wine and GoogleTest's sources when they are missing, then
# cross-builds into build-windows/ (the program, its tests, the setup program
# and the plain ZIP). Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
pkgs=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev nsis wine64 wine googletest cmake ninja-build)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
cmake -S windows -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" "$@"
cmake --build build-windows -j"$(nproc)"
