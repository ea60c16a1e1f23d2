#!/usr/bin/env bash
# Packs PNG images into one Windows icon file (.ico), each image stored as
# it is (Windows Vista and later, and Wine, read PNG inside an icon).
#   make_icon.sh OUT.ico IMAGE.png...
set -euo pipefail
out=$1; shift
[ $# -gt 0 ] || { echo "make_icon.sh: no images given" >&2; exit 1; }

# Little-endian integers as raw bytes.
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }
# The big-endian 32-bit number at byte $2 of file $1.
be32_at() { od -An -tu1 -j"$2" -N4 "$1" | awk '{ print (($1 * 256 + $2) * 256 + $3) * 256 + $4 }'; }

for png in "$@"; do
  [ "$(od -An -c -j1 -N3 "$png" | tr -d ' ')" = PNG ] || { echo "make_icon.sh: $png is not a PNG image" >&2; exit 1; }
done

tmp="$out.part"
{
  le16 0; le16 1; le16 $#            # reserved, type 1 (icon), image count
  offset=$((6 + 16 * $#))
  for png in "$@"; do
    width=$(be32_at "$png" 16) height=$(be32_at "$png" 20)
    size=$(stat -c %s "$png")
    if [ "$width" -gt 256 ] || [ "$height" -gt 256 ]; then
      echo "make_icon.sh: $png is larger than 256 pixels" >&2; exit 1
    fi
    # 256 is written as 0 in the one byte the format has for it.
    le16 $(( (width & 255) | ((height & 255) << 8) ))
    le16 0                             # colours in a palette, reserved
    le16 1; le16 32                    # planes, bits a pixel
    le32 "$size"; le32 "$offset"
    offset=$((offset + size))
  done
  cat "$@"
} > "$tmp"
mv "$tmp" "$out"
