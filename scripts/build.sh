#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR). Used by play.sh, test.sh, bench.sh and fuzz.sh.
# SANITIZE=1 builds into build-sanitize/ with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# at -O1, and libFuzzer's coverage in every object, so the one build runs the tests and links the
# fuzz targets (fuzz/); it leaves out the benchmark programs (no test runs them).
# TR_LINE_TABLES=1 keeps only line tables as debug information (function names and lines in stack
# traces and sanitizer reports, no variables for a debugger), which compiles and links faster: the
# CI's builds, which nobody steps through, use it. A build folder keeps the choice until it is given
# again (TR_LINE_TABLES=0 brings full debug information back).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
if [ "${SANITIZE:-0}" = 1 ]; then
  build_dir=${BUILD_DIR:-$root/build-sanitize}
  config=Debug
  optimise=""
  # Clang 14 cannot emit the function-type check's data for some inline functions ("Cannot
  # represent a difference across sections"), so that one check (GCC has none) is left out.
  flags="-O1 -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize=function -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  options=(-DTR_BENCHMARKS=OFF -DTR_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
           -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags")
else
  build_dir=${BUILD_DIR:-$root/build}
  config=RelWithDebInfo
  optimise="-O2 "
  options=()
fi
# The debug information level, when asked for or on a new folder (else the folder's own stays).
if [ -n "${TR_LINE_TABLES:-}" ] || [ ! -f "$build_dir/CMakeCache.txt" ]; then
  if [ "${TR_LINE_TABLES:-0}" = 1 ]; then debug_info=-g1; else debug_info=-g; fi
  suffix=${config^^}
  [ "$config" = RelWithDebInfo ] && ndebug=" -DNDEBUG" || ndebug=""
  options+=(-DCMAKE_CXX_FLAGS_"$suffix"="$optimise$debug_info$ndebug" -DCMAKE_C_FLAGS_"$suffix"="$optimise$debug_info$ndebug")
fi
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=$config "${options[@]}" >/dev/null
cmake --build "$build_dir" -j "$jobs" "$@"
