#!/usr/bin/env bash
# Builds and runs every benchmark; each prints its ratio to a baseline measured in the same run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build_dir=${BUILD_DIR:-$root/build}
# Every benchmark runs even when an earlier one misses its target; the exit status tells.
missed=()
for b in "$build_dir"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 "$@" || missed+=("$(basename "$b")")
done
if [ ${#missed[@]} -gt 0 ]; then
  echo "missed a target or failed: ${missed[*]}" >&2
  exit 1
fi
