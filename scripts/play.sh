#!/usr/bin/env bash
# Builds the game and plays it. Extra arguments go to the game (try --help).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" --target turret-rally
build_dir=${BUILD_DIR:-$root/build}
cd "$root"
exec "$build_dir/src/app/turret-rally" "$@"
