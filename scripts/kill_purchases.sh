#!/usr/bin/env bash
# The long run of the kill test: 500 purchases in the coin shop while the game is killed at
# random moments, many more times than the test command does.
#   scripts/kill_purchases.sh [KILLS] [SEED]
# KILLS defaults to 100; SEED to a fresh one (printed, so a failure can be replayed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kills=${1:-100}
bash "$root/scripts/build.sh" --target turret-rally
build_dir=${BUILD_DIR:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seed_arg=()
if [[ $# -ge 2 ]]; then seed_arg=(-DSEED="$2"); fi
cmake -DEXE="$build_dir/src/app/turret-rally" -DSRC="$root" -DWORK="$work" -DKILLS="$kills" "${seed_arg[@]}" \
  -P "$root/tests/cli/purchases_survive_kills.cmake"
