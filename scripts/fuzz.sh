#!/usr/bin/env bash
# Builds the libFuzzer targets in the sanitizer build (build-sanitize/, or $FUZZ_BUILD_DIR: clang,
# AddressSanitizer + UndefinedBehaviorSanitizer, see build.sh; the test command has built them by
# then) and runs each one: `scripts/fuzz.sh 600` runs every target for 600 seconds,
# FUZZ_RUNS=N runs each for exactly N inputs from a fresh corpus and a fixed seed (the test command
# does that). Seeds are the shipped assets and the scenario scripts; what a long run finds is kept
# in build-sanitize/corpus/, crashing inputs in build-sanitize/artifacts/. Prints the inputs tried
# per target. Each target's input limit (-max_len) is its largest seed rounded up to whole 64 KiB,
# so the big shipped scenes are fuzzed whole, with room to grow; `scripts/fuzz.sh --print-limits`
# prints "TARGET MAX_LEN LARGEST_SEED_BYTES" per target and builds nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-sanitize}
print_limits=0
if [ "${1:-}" = "--print-limits" ]; then
  print_limits=1
  shift
fi
seconds=${1:-60}
runs=${FUZZ_RUNS:-}
targets=(fuzz_scene fuzz_template fuzz_material fuzz_settings fuzz_scenario)

# Flat seed folders, made again each time from the files in the tree.
if [ "$print_limits" = 1 ]; then
  seeds=$(mktemp -d)
  trap 'rm -rf "$seeds"' EXIT
else
  seeds=$build/seeds
  rm -rf "$seeds"
fi
seed() {  # seed TARGET FILES...
  local dir=$seeds/$1
  shift
  mkdir -p "$dir"
  local f
  for f in "$@"; do
    [ -f "$f" ] && cp "$f" "$dir/$(echo "${f#"$root"/}" | tr '/' '_')"
  done
  return 0
}
shopt -s nullglob globstar
seed fuzz_scene "$root"/assets/scenes/*.json "$root"/tests/scenarios/assets/**/scenes/*.json
seed fuzz_template "$root"/assets/templates/*.json "$root"/tests/scenarios/assets/**/templates/*.json
seed fuzz_material "$root"/assets/materials/*.json
seed fuzz_settings "$root"/assets/settings.json "$root"/tests/scenarios/assets/**/settings.json
seed fuzz_scenario "$root"/tests/scenarios/*.txt

largest_seed() {  # largest_seed TARGET: the size in bytes of its largest seed file
  local size
  size=$(find "$seeds/$1" -type f -printf '%s\n' 2>/dev/null | sort -n | tail -1)
  echo "${size:-0}"
}
max_len() {  # max_len TARGET: at least 64 KiB, and the largest seed rounded up to whole 64 KiB
  local chunk=65536 largest
  largest=$(largest_seed "$1")
  local chunks=$(( (largest + chunk - 1) / chunk ))
  [ "$chunks" -lt 1 ] && chunks=1
  echo $(( chunks * chunk ))
}
if [ "$print_limits" = 1 ]; then
  for t in "${targets[@]}"; do echo "$t $(max_len "$t") $(largest_seed "$t")"; done
  exit 0
fi

SANITIZE=1 BUILD_DIR="$build" bash "$root/scripts/build.sh" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/artifacts"
summary=()
status=0
for t in "${targets[@]}"; do
  if [ -n "$runs" ]; then
    corpus=$(mktemp -d)
    limits=(-runs="$runs" -seed=1)
  else
    corpus=$build/corpus/$t
    mkdir -p "$corpus"
    limits=(-max_total_time="$seconds")
  fi
  log=$build/$t.log
  if ! "$build/fuzz/$t" "${limits[@]}" -max_len="$(max_len "$t")" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
         -artifact_prefix="$build/artifacts/$t-" "$corpus" "$seeds/$t" >"$log" 2>&1; then
    echo "== $t found a fault (input in $build/artifacts/):"
    tail -40 "$log"
    status=1
  fi
  tried=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  summary+=("$t: ${tried:-?} inputs in ${took:-?} s")
  [ -n "$runs" ] && rm -rf "$corpus"
done
printf '%s\n' "${summary[@]}"
exit $status
