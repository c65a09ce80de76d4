#!/usr/bin/env bash
# Plays the windowed game on a virtual display and saves what was on screen.
#
#   scripts/screenshot.sh [SECONDS] [FILE] [game options...]
#       one picture after SECONDS (default 4: the main menu) into FILE (default screenshot.png)
#   scripts/screenshot.sh --set DIR [NAME...]
#       the named shots of scripts/shots/ (all of them, or the NAMEs) into DIR/NAME.png, then
#       checks that each shows something and that no two are alike
#
# A shot is a scenario script (scripts/shots/NAME.txt) played through the window's own frames;
# its first line may say "# after: SECONDS", the wait after the script before the picture. Each
# run starts with a fresh data directory unless --data-dir is among the game options.
# BUILD_DIR as for build.sh; SHOT_JOBS shots run at once (default 3); SHOT_SIZE the window's size
# (default 1280x720; a phone's: 2340x1080, 2048x1536, or 1080x2340 upright).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh" xvfb xauth libgl1-mesa-dri
if [ "${SKIP_BUILD:-0}" != 1 ]; then
  bash "$root/scripts/build.sh" --target turret-rally test_window
fi
game="$build_dir/src/app/turret-rally"

shoot() {  # shoot FILE SECONDS SCRIPT-or-empty [game options...]
  local file=$1 seconds=$2 script=$3
  shift 3
  local data_args=() data_dir=""
  if [[ " $* " != *" --data-dir "* ]]; then
    data_dir=$(mktemp -d)
    data_args=(--data-dir "$data_dir")
  fi
  local status=0 size=${SHOT_SIZE:-1280x720}
  (cd "$root" && TR_SCREENSHOT_AFTER="$seconds" TR_SCREENSHOT_FILE="$file" TR_SETUP_SCRIPT="$script" \
    TR_WINDOW_SIZE="$size" xvfb-run -a -s "-screen 0 ${size}x24" "$game" "${data_args[@]}" "$@") >"$file.log" 2>&1 || status=$?
  [ -n "$data_dir" ] && rm -rf "$data_dir"
  if [ "$status" -ne 0 ] || [ ! -s "$file" ]; then
    echo "screenshot $file failed (exit $status); the game said:" >&2
    tail -n 20 "$file.log" >&2
    return 1
  fi
  rm -f "$file.log"
}

if [ "${1:-}" != "--set" ]; then
  seconds=${1:-4}
  file=${2:-screenshot.png}
  shift $(( $# < 2 ? $# : 2 ))
  case "$file" in /*) ;; *) file="$PWD/$file" ;; esac
  shoot "$file" "$seconds" "" "$@"
  echo "screenshot: $file"
  exit 0
fi

shift
dir=${1:?"--set needs a directory for the pictures"}
shift
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$root"/scripts/shots/*.txt; do names+=("$(basename "$f" .txt)"); done
fi

jobs=${SHOT_JOBS:-3}
failed=0
pids=()
for name in "${names[@]}"; do
  script="$root/scripts/shots/$name.txt"
  if [ ! -f "$script" ]; then
    echo "no shot named $name (scripts/shots/$name.txt)" >&2
    exit 2
  fi
  after=$(sed -n '1s/^# after: *\([0-9.]*\).*/\1/p' "$script")
  rm -f "$dir/$name.png"
  shoot "$dir/$name.png" "${after:-0.5}" "$script" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ "$failed" -eq 0 ] || { echo "some shots failed" >&2; exit 1; }

echo "shots in $dir: ${names[*]}"
TR_SCREENSHOT_DIR="$dir" "$build_dir/tests/test_window" --gtest_filter='ScreenshotSet.*' --gtest_brief=1
