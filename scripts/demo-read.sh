#!/usr/bin/env bash
# One read of a memory image through the command line, summed up in one line: players found,
# the length of the run they were found in, and the time it took.
set -euo pipefail

quorvane=${1:?usage: demo-read.sh QUORVANE IMAGE}
image=${2:?usage: demo-read.sh QUORVANE IMAGE}

out=$(mktemp)
trap 'rm -f "$out"' EXIT
start=$(date +%s%N)
if ! "$quorvane" read --image "$image" --events >"$out"; then
  echo "demo: reading $image failed (see above)" >&2
  exit 1
fi
end=$(date +%s%N)

# The result is the last line and ends with its count; the last "reading" event carries the run length.
found=$(tail -n 1 "$out" | sed -n 's/.*"count":\([0-9]*\)}$/\1/p')
run=$(grep '"phase":"reading"' "$out" | tail -n 1 | sed -n 's/.*"total":\([0-9]*\)}}$/\1/p')
ms=$(((end - start) / 1000000))
printf 'demo: %s players found in a run of %s elements, read in %d.%03d s (%s)\n' \
  "${found:-0}" "${run:-0}" $((ms / 1000)) $((ms % 1000)) "$image"
