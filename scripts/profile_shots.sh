#!/usr/bin/env bash
# Takes named shots (scripts/shots/NAME.txt; default menu and mode1_level1)
# once in a desktop OpenGL 3.3 core context and once in an OpenGL ES 3.0 one, into
# DIR/NAME-gl.png and DIR/NAME-gles.png, and checks that the two of each are alike once compared
# in blocks: the profiles share the renderer and its shaders, so only rounding may differ.
#
#   scripts/profile_shots.sh DIR [NAME...]
#
# The picture is the first frame after the script (no wait), so both see the same moment.
# BUILD_DIR as for build.sh; SKIP_BUILD=1 uses the build as it is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
dir=${1:?"profile_shots.sh needs a directory for the pictures"}
shift
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(menu mode1_level1)
for name in "${names[@]}"; do
  [ -f "$root/scripts/shots/$name.txt" ] || { echo "no shot named $name (scripts/shots/$name.txt)" >&2; exit 2; }
done

bash "$root/scripts/install-deps.sh" xvfb xauth libgl1-mesa-dri
if [ "${SKIP_BUILD:-0}" != 1 ]; then
  bash "$root/scripts/build.sh" --target turret-rally test_window
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
shoot() {  # shoot NAME PROFILE
  local name=$1 profile=$2 file="$dir/$1-$2.png" data status=0
  rm -f "$file"
  data=$(mktemp -d)
  (cd "$root" && TR_SCREENSHOT_AFTER=0 TR_SCREENSHOT_FILE="$file" TR_SETUP_SCRIPT="$root/scripts/shots/$name.txt" \
    xvfb-run -a -s "-screen 0 1280x720x24" "$build_dir/src/app/turret-rally" --data-dir "$data" --gl-profile "$profile") \
    >"$file.log" 2>&1 || status=$?
  rm -rf "$data"
  if [ "$status" -ne 0 ] || [ ! -s "$file" ]; then
    echo "shot $name in $profile failed (exit $status); the game said:" >&2
    tail -n 20 "$file.log" >&2
    return 1
  fi
  if [ "$profile" = gles ] && ! grep -q "OpenGL context: OpenGL ES" "$file.log"; then
    echo "shot $name in gles did not get an OpenGL ES context:" >&2
    grep "OpenGL context" "$file.log" >&2 || true
    return 1
  fi
  rm -f "$file.log"
}
# The two profiles of a shot at once: each run is mostly one processor's work.
for name in "${names[@]}"; do
  shoot "$name" gl & desktop=$!
  shoot "$name" gles & es=$!
  wait "$desktop" || exit 1
  wait "$es" || exit 1
done
TR_PROFILE_SHOTS_DIR="$dir" TR_PROFILE_SHOTS="${names[*]}" "$build_dir/tests/test_window" \
  --gtest_filter='ProfileShots.*' --gtest_brief=1
