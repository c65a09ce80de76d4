#!/usr/bin/env bash
# Plays the windowed game on a virtual display for a few seconds and saves what was on screen.
#   scripts/screenshot.sh [SECONDS] [FILE] [game options...]
# SECONDS defaults to 4 (the main menu), FILE to screenshot.png. The game starts with a fresh
# data directory unless --data-dir is among the game options. BUILD_DIR as for build.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-4}
file=${2:-screenshot.png}
shift $(( $# < 2 ? $# : 2 ))

bash "$root/scripts/install-deps.sh" xvfb xauth libgl1-mesa-dri
bash "$root/scripts/build.sh" --target turret-rally
build_dir=${BUILD_DIR:-$root/build}

case "$file" in /*) ;; *) file="$PWD/$file" ;; esac
data_args=()
if [[ " $* " != *" --data-dir "* ]]; then
  data_dir=$(mktemp -d)
  trap 'rm -rf "$data_dir"' EXIT
  data_args=(--data-dir "$data_dir")
fi

cd "$root"
TR_SCREENSHOT_AFTER="$seconds" TR_SCREENSHOT_FILE="$file" \
  xvfb-run -a -s "-screen 0 1280x720x24" "$build_dir/src/app/turret-rally" "${data_args[@]}" "$@"
echo "screenshot: $file"
