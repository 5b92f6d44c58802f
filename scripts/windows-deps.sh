#!/usr/bin/env bash
# What the Windows cross build and its tests under Wine need: the 64-bit mingw-w64 tool chain with
# POSIX threads (only that one of its four), Wine, NSIS (the installer, which the tests install and
# uninstall under Wine), minisign (the tests sign updates with it), Tcl (SQLite generates its
# single-file source with it), the autotools (libsodium's source package has no configure script)
# and Debian's source packages of the libraries Debian ships only for Linux. Does nothing when it
# is all there already.
#
#   scripts/windows-deps.sh [--package]   (--package: kept for the packaging target; NSIS is always needed)
set -euo pipefail

packages=(g++-mingw-w64-x86-64-posix wine wine64 nsis minisign tcl dpkg-dev autoconf automake libtool libgtest-dev libboost-dev
  nlohmann-json3-dev)
sources_file=/etc/apt/sources.list.d/quorvane-windows-src.sources

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
updated=false
# `apt-get source` needs the source index of the release this machine runs.
if [ ! -f "$sources_file" ]; then
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  echo "windows-deps: adding Debian's source index for $suite ($sources_file)"
  "${sudo_cmd[@]}" tee "$sources_file" >/dev/null <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  "${sudo_cmd[@]}" apt-get update -qq
  updated=true
fi
if ((${#missing[@]})); then
  echo "windows-deps: installing ${missing[*]}"
  $updated || "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
