#!/usr/bin/env bash
# Builds everything and runs every test (unit tests, scenario scripts, the asset check) twice: on
# the normal build, then on an AddressSanitizer + UndefinedBehaviorSanitizer build, which turns a
# use of freed memory or an overflow into a failing test; then each fuzz target, built in that same
# sanitizer build, for a fixed number of inputs (FUZZ_RUNS, default 2000; scripts/fuzz.sh). Each
# stage prints the minutes it took. QUICK=1 runs the normal build only;
# TR_ARM64_SMOKE=1 adds the arm64 cross-build's smoke under qemu after the normal build's tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
# The virtual display and software GL let the window tests (a windowed run recorded and replayed
# headless, the window's drawing and frame grabs) run instead of skipping.
bash "$root/scripts/install-deps.sh" xvfb xauth libgl1-mesa-dri

timed() {  # timed WHAT COMMAND...: runs the command and says how long it took
  local what=$1 start=$SECONDS
  shift
  "$@"
  echo "== $what took $(( (SECONDS - start) / 60 )) min $(( (SECONDS - start) % 60 )) s"
}
sanitize_dir=${SANITIZE_BUILD_DIR:-$root/build-sanitize}

timed "the normal build" bash "$root/scripts/build.sh"
# The normal build's suite runs on a virtual display, so the window's own tests draw rather than skip.
# -noreset: by default the X server resets whenever its last client leaves, and a window test that
# connects during that reset finds no display; between the suite's window tests that happens often.
timed "the normal build's tests" bash -c "cd '${BUILD_DIR:-$root/build}' && xvfb-run -a -s '-screen 0 1280x720x24 -noreset' ctest --output-on-failure -j $jobs"

# The arm64 cross-build's smoke under qemu (scripts/cross_smoke.sh). It cross-builds the game, which
# on two cores takes longer than the CI's budget leaves, so it runs only when asked for.
if [ "${TR_ARM64_SMOKE:-0}" = 1 ]; then
  echo "== the arm64 build's smoke under qemu"
  bash "$root/scripts/cross_smoke.sh"
fi

if [ "${QUICK:-0}" != 1 ]; then
  echo "== the same tests on the sanitizer build"
  timed "the sanitizer build" env SANITIZE=1 BUILD_DIR="$sanitize_dir" bash "$root/scripts/build.sh"
  # Less the checks of the sources alone and the two picture comparisons (labels in
  # tests/CMakeLists.txt), which the normal build's run has made.
  timed "the sanitizer build's tests" bash -c "cd '$sanitize_dir' && ctest --output-on-failure -j $jobs -LE '^(sources|pictures)\$'"

  echo "== the fuzz targets, a fixed number of inputs each"
  timed "the fuzz runs" env FUZZ_RUNS="${FUZZ_RUNS:-2000}" FUZZ_BUILD_DIR="$sanitize_dir" bash "$root/scripts/fuzz.sh"
fi
