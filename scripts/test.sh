#!/usr/bin/env bash
# Builds everything and runs every test: unit tests, scenario scripts and the asset check.
# SANITIZE=1 runs them all on a sanitizer build (see build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
if [ "${SANITIZE:-0}" = 1 ]; then
  build_dir=${BUILD_DIR:-$root/build-sanitize}
else
  build_dir=${BUILD_DIR:-$root/build}
fi
jobs=$(nproc 2>/dev/null || echo 2)
cd "$build_dir"
ctest --output-on-failure -j "$jobs"
