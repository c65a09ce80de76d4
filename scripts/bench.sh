#!/usr/bin/env bash
# Builds and runs every benchmark, each against its target or a baseline measured in the same run:
#   1. the benchmark mode on the heavy level ("Benchmark"): headless on one core, and the same
#      level without its AI cars and without its turrets, for the frame cost of one car and one
#      turret, and with 120 AI cars (p99 target 2 ms);
#   2. the benchmark mode in the window under a virtual display (software GL, 1280x720), uncapped;
#   3. the peak memory of a gameplay scene's first entry (Mode1, level 1);
#   4. the Google Benchmark programs, each printing its ratio to a baseline (among them the AI
#      cars' physics step against bare Bullet, and path requests against bare Detour).
#   scripts/bench.sh [google benchmark options...]
# BENCH_RUN_FOR=S caps each level run at S seconds (default: the level as the autopilot plays it).
# BENCH_OUT=DIR keeps the CSVs and summaries there (default: a temporary folder). BUILD_DIR as for
# build.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" xvfb xauth libgl1-mesa-dri
bash "$root/scripts/build.sh"
build_dir=${BUILD_DIR:-$root/build}
game="$build_dir/src/app/turret-rally"
out=${BENCH_OUT:-$(mktemp -d)}
mkdir -p "$out"
run_for=()
[ -n "${BENCH_RUN_FOR:-}" ] && run_for=(--run-for "$BENCH_RUN_FOR")
cd "$root"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores (frame times are wall clock; a busy machine inflates them)"

missed=()
field() {  # field SUMMARY LABEL N: the N-th word after the label on its line
  awk -v label="$2" -v n="$3" 'index($0, label) == 3 { sub("^  " label " *", ""); split($0, w, " "); print w[n]; exit }' "$1"
}
frame_stat() {  # frame_stat SUMMARY NAME [LINE]: mean, p50, p95, p99 or max (ms) of the frame times
  awk -v name="$2" -v line="${3:-frame time ms}" 'index($0, line) { for (i = 1; i <= NF; ++i) if ($i == name) { print $(i + 1); exit } }' "$1"
}
check() {  # check NAME AWK-CONDITION VALUE: sets v to met or MISSED
  if awk -v x="$3" "BEGIN { exit !($2) }"; then v=met; else v=MISSED; missed+=("$1"); fi
}
headless_run() {  # headless_run NAME [TR_ASSETS_DIR] : one core, the heavy level
  local name=$1 assets=${2:-}
  echo "== benchmark mode: $name (headless, one core)"
  TR_ASSETS_DIR="$assets" taskset -c 0 "$game" --headless --benchmark Benchmark "${run_for[@]}" \
    --benchmark-csv "$out/$name.csv" >/dev/null
  cat "$out/$name.summary.txt"
}
variant() {  # variant NAME GENERATOR-OPTIONS...: a copy of the assets with another heavy scene
  local dir="$out/assets-$1"
  shift
  rm -rf "$dir"
  cp -r "$root/assets" "$dir"
  python3 scripts/make_benchmark_scene.py --out "$dir/scenes/Benchmark.json" "$@"
  echo "$dir"
}
count() {  # count GROUP: the objects under that group of the heavy scene
  python3 -c "import json,sys; s=json.load(open('assets/scenes/Benchmark.json'))
print(next((len(o.get('children', [])) for o in s['objects'] if o.get('name') == sys.argv[1]), 0))" "$1"
}

headless_run heavy
headless_run no-cars "$(variant no-cars --cars 0)"
headless_run no-turrets "$(variant no-turrets --turrets 0)"
# The same layout with 120 AI cars (a copy of its own; the shipped scene keeps its field).
headless_run cars120 "$(variant cars120 --cars 120)"

echo "== benchmark mode: heavy level in the window (virtual display 1280x720, software GL, uncapped)"
LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe xvfb-run -a -s "-screen 0 1280x720x24" \
  "$game" --benchmark Benchmark "${run_for[@]}" --benchmark-csv "$out/window.csv" >/dev/null
cat "$out/window.summary.txt"

echo "== benchmark mode: first entry of a gameplay scene (Mode1, level 1, headless)"
"$game" --headless --benchmark Mode1:1 "${run_for[@]}" --benchmark-csv "$out/mode1.csv" >/dev/null
cat "$out/mode1.summary.txt"

cars=$(count AiCars)
turrets=$(count Turrets)
p99=$(frame_stat "$out/heavy.summary.txt" p99)
cpu_p99=$(frame_stat "$out/heavy.summary.txt" p99 "frame cpu ms")
window_mean=$(frame_stat "$out/window.summary.txt" mean)
over16=$(field "$out/window.summary.txt" "over 16.7 ms" 1)
memory=$(field "$out/mode1.summary.txt" "peak memory" 1)
heavy_memory=$(field "$out/heavy.summary.txt" "peak memory" 1)
# Allocations per frame once the level has played 10 s ("n/a" from a build that does not count).
settled_allocations=$(awk 'match($0, /after the first 10 s mean [0-9.]+/) { s = substr($0, RSTART, RLENGTH); sub(/.* /, "", s); print s; exit }' \
  "$out/heavy.summary.txt")
settled_allocations=${settled_allocations:-n/a}
# Per unit in processor time, which a busy machine disturbs least.
heavy_cpu=$(frame_stat "$out/heavy.summary.txt" mean "frame cpu ms")
per_car=$(awk -v a="$heavy_cpu" -v b="$(frame_stat "$out/no-cars.summary.txt" mean "frame cpu ms")" -v n="$cars" \
  'BEGIN { if (n > 0) printf "%.4f", (a - b) / n; else print "n/a" }')
per_turret=$(awk -v a="$heavy_cpu" -v b="$(frame_stat "$out/no-turrets.summary.txt" mean "frame cpu ms")" -v n="$turrets" \
  'BEGIN { if (n > 0) printf "%.4f", (a - b) / n; else print "n/a" }')

echo "== benchmark mode against its targets (heavy level: $cars AI cars, $turrets turrets)"
check "headless p99" "x <= 2.0" "$p99"
printf '  headless p99 frame, one core     %8s ms   target <= 2 ms (12%% of 16.7 ms)   %s\n' "$p99" "$v"
cars120_p99=$(frame_stat "$out/cars120.summary.txt" p99)
check "120 AI cars headless p99" "x <= 2.0" "$cars120_p99"
printf '  headless p99 with 120 AI cars    %8s ms   target <= 2 ms (the heavy layout, one core)   %s\n' "$cars120_p99" "$v"
check "headless p99 (processor time)" "x <= 2.0" "$cpu_p99"
printf '    the same in processor time     %8s ms   (what the frame cost on a core shared with others)  %s\n' "$cpu_p99" "$v"
printf '  frame cost per AI car            %8s ms   (mean processor time with all of them minus without, per car)\n' "$per_car"
printf '  frame cost per turret            %8s ms   (mean processor time with all of them minus without, per turret)\n' "$per_turret"
over=${over16%\%}
check "windowed steady" "x < 1.0" "$over"
printf '  windowed frames over 16.7 ms     %8s     target < 1%% (steady at 60 fps)      %s\n' "$over16" "$v"
awk -v m="$window_mean" 'BEGIN { printf "  windowed uncapped rate           %8.1f fps\n", (m > 0 ? 1000 / m : 0) }'
check "gameplay peak memory" "x <= 150" "$memory"
printf '  peak memory, Mode1 first entry   %8s MB   target <= 150 MB                   %s\n' "$memory" "$v"
check "heavy level peak memory" "x <= 60" "$heavy_memory"
printf '  peak memory, heavy level         %8s MB   target <= 60 MB (headless)         %s\n' "$heavy_memory" "$v"
check "heavy level allocations per frame" "x != \"n/a\" && x <= 5" "$settled_allocations"
printf '  allocations per frame, heavy     %8s      target <= 5 after the first 10 s  %s\n' "$settled_allocations" "$v"
echo "  CSVs and summaries: $out"

# Every benchmark runs even when an earlier one misses its target; the exit status tells. Each
# program prints its ratios and fails on a missing figure; a program that was not built at all
# is a miss too, so no ratio drops out of the report unnoticed.
expected=(bench_drawn_poses bench_engine bench_explosions bench_firing bench_nav bench_raycast bench_roads bench_scene_load bench_store bench_turrets bench_vehicles)
for name in "${expected[@]}"; do
  if [ ! -x "$build_dir/bench/$name" ]; then
    echo "== $name: NOT BUILT (no figures): MISSED"
    missed+=("$name")
  fi
done
for b in "$build_dir"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 "$@" || missed+=("$(basename "$b")")
done
if [ ${#missed[@]} -gt 0 ]; then
  echo "missed a target or failed: ${missed[*]}" >&2
  exit 1
fi
