#!/usr/bin/env bash
# Renders the program's icon (vorna.svg) into the PNG sizes of the hicolor
# theme. The PNGs are committed, so the build needs no SVG renderer; run this
# after editing the SVG (needs rsvg-convert, Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "vorna-$size.png" vorna.svg
done
