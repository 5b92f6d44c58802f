#!/usr/bin/env bash
# The Windows installer from a finished Windows build: the application (quorvane.exe) and its
# command line (quorvane.com), both stripped, the icon made from the application icons, a
# Start-menu entry and an uninstaller (packaging/windows/quorvane.nsi). The tests make installers
# of other versions, or of other builds of the program, with the options; --fast packs them with
# zlib, several times quicker than the release's LZMA.
#
#   scripts/package-windows.sh BUILD_DIR [--version V] [--exe FILE] [--com FILE] [-o OUT] [--fast]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:?usage: package-windows.sh BUILD_DIR [--version V] [--exe FILE] [--com FILE] [-o OUT] [--fast]}")
shift
version=$(sed -n 's/^project(quorvane VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
exe=$build/quorvane.exe com=$build/quorvane.com out= fast=()
while (($#)); do
  case $1 in
    --fast) fast=(-DFAST); shift; continue ;;
    --version) version=$2 ;;
    --exe) exe=$2 ;;
    --com) com=$2 ;;
    -o) out=$2 ;;
    *) echo "package-windows: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
out=$(realpath -m "${out:-$build/quorvane-$version-windows-x86_64-setup.exe}")
stage=$(mktemp -d "$build/package.XXXXXX")
trap 'rm -rf "$stage"' EXIT
x86_64-w64-mingw32-strip -o "$stage/quorvane.exe" "$exe"
x86_64-w64-mingw32-strip -o "$stage/quorvane.com" "$com"
icons=$repo/packaging/icons
python3 "$repo/scripts/make-ico.py" "$stage/quorvane.ico" "$icons/32x32.png" "$icons/64x64.png" \
  "$icons/128x128.png" "$icons/128x128@2x.png"
makensis -V2 "${fast[@]}" -DVERSION="$version" -DEXE="$stage/quorvane.exe" -DCOM="$stage/quorvane.com" \
  -DICON="$stage/quorvane.ico" -DOUTFILE="$out" "$repo/packaging/windows/quorvane.nsi" >&2
echo "$out"
