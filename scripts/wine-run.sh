#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, in a scratch prefix of
# its own (build-windows/wineprefix unless WINEPREFIX says otherwise), with no
# display and no Wine chatter. The first run makes the prefix (about 20 s).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$here/build-windows/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer dialogs while the prefix is made.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine_bin="$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)"
exec "$wine_bin" "$@"
