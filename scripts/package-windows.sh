#!/usr/bin/env bash
# The Windows installer from a finished Windows build: the program (stripped), its icon made from
# the application icons, a Start-menu entry and an uninstaller (packaging/windows/quorvane.nsi).
#
#   scripts/package-windows.sh BUILD_DIR
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:?usage: package-windows.sh BUILD_DIR}")
version=$(sed -n 's/^project(quorvane VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
stage=$build/package
rm -rf "$stage" && mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/quorvane.exe" "$build/quorvane.exe"
icons=$repo/packaging/icons
python3 "$repo/scripts/make-ico.py" "$stage/quorvane.ico" "$icons/32x32.png" "$icons/64x64.png" \
  "$icons/128x128.png" "$icons/128x128@2x.png"
out=$build/quorvane-$version-windows-x86_64-setup.exe
makensis -V2 -DVERSION="$version" -DEXE="$stage/quorvane.exe" -DICON="$stage/quorvane.ico" -DOUTFILE="$out" \
  "$repo/packaging/windows/quorvane.nsi"
echo "$out"
