#!/usr/bin/env bash
# Runs every fuzz target (or those named) for a while, starting from its committed seeds. New
# inputs go to a scratch folder beside the build, so the committed corpus stays small; a fault
# leaves its input in build-fuzz/faults/ to be added to corpus/<target>/ with the fix.
#   fuzz/run.sh [build-dir] [target…]    FUZZ_SECONDS (default 60) or FUZZ_RUNS bounds each run
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-fuzz}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  for t in "$build"/*_fuzz; do targets+=("$(basename "${t%_fuzz}")"); done
fi
mkdir -p "$build/faults"
# Images align region bytes to 4 KiB, so a useful image needs room; texts do not.
max_len() { case $1 in image_reader | record_names) echo 65536 ;; *) echo 4096 ;; esac; }
limit=(-max_total_time="${FUZZ_SECONDS:-60}")
[ -n "${FUZZ_RUNS:-}" ] && limit=(-runs="$FUZZ_RUNS")
for t in "${targets[@]}"; do
  scratch=$build/corpus-$t
  mkdir -p "$scratch"
  echo "fuzz: $t"
  "$build/${t}_fuzz" "${limit[@]}" -max_len="$(max_len "$t")" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/faults/$t-" "$scratch" "$here/corpus/$t"
done
