#!/usr/bin/env bash
# Renders the icon's PNG sizes for the hicolor theme from the SVG beside this script
# (needs rsvg-convert, Debian's librsvg2-bin). Run it after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")"
for s in 48 128 256 512; do
  rsvg-convert -w "$s" -h "$s" org.kelvora.Kelvora.svg -o "org.kelvora.Kelvora-$s.png"
done
