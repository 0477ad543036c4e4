#!/usr/bin/env bash
# Draws the installed icons of both programs from their SVG pictures at the
# sizes the desktops ask for (rsvg-convert, from librsvg2-bin). The PNGs are
# kept in the repository, so that the build needs no SVG renderer.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
for size in 16 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" ../../editor/pictures/sorvane.svg -o "sorvane-$size.png"
  rsvg-convert -w "$size" -h "$size" quendal.svg -o "quendal-$size.png"
done
