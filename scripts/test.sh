#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds VORNA and runs every test: the unit and
# end-to-end tests (CTest; the window test starts its own Xvfb) and a bounded
# fuzzing run of the table and index readers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
bash scripts/build.sh
status=0
ctest --test-dir build --output-on-failure -j2 --timeout 600 || status=1
if [ -x fuzz/run.sh ] || [ -f fuzz/run.sh ]; then
  bash fuzz/run.sh || status=1
fi
exit $status
