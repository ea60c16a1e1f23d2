#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds VORNA and starts a conversation
# (the window when a display is there, the terminal otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
bash scripts/build.sh >/dev/null
exec ./build/src/app/vorna "$@"
