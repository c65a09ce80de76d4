#!/usr/bin/env bash
# Cross-builds the game for another architecture with Debian's cross compiler and that
# architecture's library packages, and runs the built programs under qemu-user.
#
#   scripts/cross.sh arm64 [--game-only] [--no-tests] [ctest options...]
#       installs what the cross-build needs (scripts/install-deps.sh --cross arm64), builds into
#       build-arm64/ (or $BUILD_DIR) with cmake/toolchains/arm64-linux-gnu.cmake, then runs the
#       headless suite there under qemu-aarch64. --game-only builds only the executable (no tests);
#       --no-tests builds everything and runs nothing.
#
# Window tests skip there (no display is given to the emulated programs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:?"usage: scripts/cross.sh arm64 [--game-only] [--no-tests] [ctest options...]"}
shift
case "$arch" in
  arm64) toolchain="$root/cmake/toolchains/arm64-linux-gnu.cmake" ;;
  *) echo "cross.sh: no cross-build for \"$arch\" (known: arm64)" >&2; exit 2 ;;
esac
game_only=0
run_tests=1
while [ $# -gt 0 ]; do
  case "$1" in
    --game-only) game_only=1; run_tests=0; shift ;;
    --no-tests) run_tests=0; shift ;;
    *) break ;;
  esac
done

bash "$root/scripts/install-deps.sh" --cross "$arch"
build_dir=${BUILD_DIR:-$root/build-$arch}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
if [ "$game_only" = 1 ]; then
  cmake --build "$build_dir" -j "$jobs" --target turret-rally
  exit 0
fi
cmake --build "$build_dir" -j "$jobs"
if [ "$run_tests" = 1 ]; then
  (cd "$build_dir" && env -u DISPLAY ctest --output-on-failure -j "$jobs" "$@")
fi
