#!/usr/bin/env bash
# Renders the front end's pictures from their SVG sources in frontend/assets/src. The PNGs are
# committed, so building needs no drawing tools; run this after changing a source.
# Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../frontend/assets"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert missing: apt-get install librsvg2-bin" >&2; exit 1; }

render() { rsvg-convert --width "$2" --height "$3" --output "$4" "src/$1"; }

render startup.svg 1600 893 startup.png
render connect.svg 1280 1280 connect.png
render logo-header.svg 245 64 logo-header.png
render logo-large.svg 720 188 logo-large.png
render icon.svg 32 32 favicon.png
mkdir -p icons
for size in 16 24 32 48 64 128 256 512; do
  render icon.svg "$size" "$size" "icons/icon-$size.png"
done
echo "pictures rendered into frontend/assets"
