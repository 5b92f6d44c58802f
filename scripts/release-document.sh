#!/usr/bin/env bash
# Signs the portable tarball made by cpack and writes the release document the update endpoint
# serves for it. The secret key never enters the repository: its path comes from
# QUORVANE_UPDATE_SECRET_KEY. Optional: QUORVANE_RELEASE_URL (where the tarball will be published),
# QUORVANE_RELEASE_NOTES (the notes text).
set -euo pipefail
build=${1:-build}
: "${QUORVANE_UPDATE_SECRET_KEY:?set QUORVANE_UPDATE_SECRET_KEY to the path of the minisign secret key}"
[ -r "$QUORVANE_UPDATE_SECRET_KEY" ] || { echo "release: cannot read $QUORVANE_UPDATE_SECRET_KEY" >&2; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name="quorvane-$version-linux-x86_64"
tarball="$build/$name.tar.gz"
[ -f "$tarball" ] || { echo "release: $tarball is missing; run cpack first" >&2; exit 1; }

minisign -S -s "$QUORVANE_UPDATE_SECRET_KEY" -m "$tarball" -x "$tarball.minisig" \
  -t "quorvane $version linux-x86_64 $(basename "$tarball")" >/dev/null

# A key that is not the build's own would make every installed copy refuse the update.
pub=$(mktemp)
trap 'rm -f "$pub"' EXIT
sed -n 's/^QUORVANE_UPDATE_PUBLIC_KEY:STRING=//p' "$build/CMakeCache.txt" | base64 -d >"$pub"
minisign -V -q -p "$pub" -m "$tarball" -x "$tarball.minisig" ||
  { echo "release: the secret key does not belong to this build's update key" >&2; exit 1; }

url="${QUORVANE_RELEASE_URL:-https://updates.quorvane.app/releases/$version}/$(basename "$tarball")"
signature=$(base64 -w0 "$tarball.minisig")
VERSION="$version" NOTES="${QUORVANE_RELEASE_NOTES:-Quorvane $version}" URL="$url" SIGNATURE="$signature" \
  DATE="$(date -u +%Y-%m-%dT%H:%M:%SZ)" node -e '
    const e = process.env;
    const doc = { version: e.VERSION, notes: e.NOTES, pub_date: e.DATE,
                  platforms: { "linux-x86_64": { url: e.URL, signature: e.SIGNATURE } } };
    process.stdout.write(JSON.stringify(doc, null, 2) + "\n");' >"$build/release.json"
minisign -S -s "$QUORVANE_UPDATE_SECRET_KEY" -m "$build/release.json" -t "quorvane $version release document" >/dev/null
echo "release: $tarball, $(ls "$build"/quorvane_*.deb 2>/dev/null | head -1), $build/release.json (+ .minisig)"
