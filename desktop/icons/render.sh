#!/usr/bin/env bash
# Renders the hand-drawn icons into the PNG sizes the hicolor theme asks for.
# Run it after changing an SVG (needs rsvg-convert, Debian package librsvg2-bin);
# the PNGs are kept in the repository so a build needs no renderer.
set -euo pipefail
cd "$(dirname "$0")"
for name in zelmo zelmo-upd; do
  for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "${size}x${size}"
    rsvg-convert -w "$size" -h "$size" "$name.svg" -o "${size}x${size}/$name.png"
  done
done
