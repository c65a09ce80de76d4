#!/usr/bin/env bash
# Loads the level scene and the main menu over and over, headless, and reports the memory the
# process reached, to catch anything that grows per load. A cycle completes the level (an ad,
# an analytics event, the pay) and goes home (another ad), so the log and the ad record fill
# as in play. Not part of the test command: 80,000 loads take minutes.
#   scripts/soak_scene_loads.sh [LOADS] [--dump FILE]
# LOADS defaults to 80000. EXE picks the executable (default: the build's), BUILD_DIR as for
# build.sh. With --dump, the state dump at the end is written to FILE (the dump itself takes
# memory, so the figure without it is the one to compare).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
loads=${1:-80000}
dump_args=()
if [ "${2:-}" = "--dump" ]; then dump_args=(--dump-state "$3"); fi
build_dir=${BUILD_DIR:-$root/build}
exe=${EXE:-$build_dir/src/app/turret-rally}
[ -x "$exe" ] || bash "$root/scripts/build.sh" --target turret-rally

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -v cycles=$((loads / 2)) 'BEGIN {
  print "wait 3.5"
  for (i = 0; i < cycles; i++) {
    print "load-scene Mode1"
    print "call GameController GamePlayController Level_complete"
    print "call GameController GamePlayController Home"
    print "frames 1"
  }
}' > "$work/soak.txt"

cd "$root"
/usr/bin/time -f "%M %e" -o "$work/usage" "$exe" --headless --data-dir "$work/data" --script "$work/soak.txt" \
  "${dump_args[@]}" > /dev/null 2> "$work/stderr" || { tail -5 "$work/stderr"; exit 1; }
read -r peak_kb seconds < "$work/usage"
echo "scene loads: $loads  peak resident memory: $((peak_kb / 1024)) MB ($peak_kb KB)  time: ${seconds} s"
