#!/usr/bin/env bash
# Installs what VORNA needs to build, test and run, from Debian's packages only.
# Idempotent: installs only what is missing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build clang libclang-rt-14-dev
      libgtest-dev libgmock-dev libbenchmark-dev
      libwxgtk3.2-dev libzip-dev zlib1g-dev libedit-dev
      unzip xvfb xdotool x11-utils x11-xkb-utils imagemagick libx11-dev
      dpkg-dev desktop-file-utils appstream man-db lintian
      # Russian text for the benchmarks on real bases (bench/bench_real_text.cpp)
      fortunes-ru manpages-ru doublecmd-help-ru aptitude-doc-ru developers-reference-ru
      maint-guide-ru debian-faq-ru)
bash "$(dirname "$0")/install-debian-packages.sh" "${pkgs[@]}"
