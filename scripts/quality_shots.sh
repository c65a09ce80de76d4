#!/usr/bin/env bash
# Takes one named shot (scripts/shots/NAME.txt, default mode1_level1) at the graphics qualities
# of QUALITIES (default "low high"; "low medium high" adds Medium) into DIR/NAME-low.png, ... and
# checks that each stays close to High once both are compared in blocks: a lower quality may
# blur, never leave anything out.
#
#   scripts/quality_shots.sh DIR [NAME]
#
# The picture is the first frame after the script (no wait), so the three see the same moment.
# BUILD_DIR as for build.sh; SKIP_BUILD=1 uses the build as it is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
dir=${1:?"quality_shots.sh needs a directory for the pictures"}
name=${2:-mode1_level1}
script="$root/scripts/shots/$name.txt"
[ -f "$script" ] || { echo "no shot named $name ($script)" >&2; exit 2; }

bash "$root/scripts/install-deps.sh" xvfb xauth libgl1-mesa-dri
if [ "${SKIP_BUILD:-0}" != 1 ]; then
  bash "$root/scripts/build.sh" --target turret-rally test_window
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
rm -f "$dir/$name"-*.png
for quality in ${QUALITIES:-low high}; do
  data=$(mktemp -d)
  printf '{"graphics_quality": "%s"}\n' "$quality" >"$data/settings.json"
  file="$dir/$name-$quality.png"
  rm -f "$file"
  status=0
  (cd "$root" && TR_SCREENSHOT_AFTER=0 TR_SCREENSHOT_FILE="$file" TR_SETUP_SCRIPT="$script" \
    xvfb-run -a -s "-screen 0 1280x720x24" "$build_dir/src/app/turret-rally" --data-dir "$data") \
    >"$file.log" 2>&1 || status=$?
  rm -rf "$data"
  if [ "$status" -ne 0 ] || [ ! -s "$file" ]; then
    echo "shot $name at $quality failed (exit $status); the game said:" >&2
    tail -n 20 "$file.log" >&2
    exit 1
  fi
  rm -f "$file.log"
done
TR_QUALITY_SHOTS_DIR="$dir" TR_QUALITY_SHOT="$name" "$build_dir/tests/test_window" \
  --gtest_filter='QualityShots.*' --gtest_brief=1
