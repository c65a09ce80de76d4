#!/usr/bin/env bash
# The arm64 build's smoke under qemu-user: the game cross-built (scripts/cross.sh arm64
# --game-only), then under qemu-aarch64 the asset check, the first level won by the autopilot (the
# level report) and the replay of a run recorded by this machine's own build, which must reach the
# same outcome (level result, coins, kills) as the replay here. The two state dumps are compared
# too: the first field where they differ is printed, and only the outcome must match.
#
#   scripts/cross_smoke.sh        NATIVE_BUILD_DIR (default build/) holds this machine's built game
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native_dir=${NATIVE_BUILD_DIR:-$root/build}
arm_dir=${BUILD_DIR:-$root/build-arm64}
native="$native_dir/src/app/turret-rally"
[ -x "$native" ] || { echo "arm64 smoke: no native game at $native (build it first)" >&2; exit 2; }

started=$(date +%s)
step() { echo "== arm64 smoke: $1 ($(( $(date +%s) - started )) s in)"; }

step "cross-building the game"
BUILD_DIR="$arm_dir" bash "$root/scripts/cross.sh" arm64 --game-only
arm=(qemu-aarch64 "$arm_dir/src/app/turret-rally")
file "$arm_dir/src/app/turret-rally" | grep -q "ARM aarch64" || { echo "arm64 smoke: the game is not an arm64 program" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

step "the asset check"
(cd "$root" && "${arm[@]}" --check-assets)

step "Mode1's first level with the autopilot"
(cd "$root" && env -u TR_ASSETS_DIR "${arm[@]}" --level-report Mode1:1 --level-report-json "$work/report.json")
python3 - "$work/report.json" <<'PY'
import json, sys
level = json.load(open(sys.argv[1]))["levels"][0]
outcome = level["autopilot"]["outcome"]
if outcome != "won":
    sys.exit(f"arm64 smoke: the autopilot did not win Mode1 level 1 on arm64: {outcome}")
print(f"arm64: the autopilot won Mode1 level 1 in {level['autopilot']['seconds']:.1f} s")
PY

step "a recorded run replayed on both"
# Level 2 opened, then only what a player does: the menu's buttons and the throttle held for 7 s,
# with the level's turrets firing at what comes in range.
printf 'set-int Unlock_levels1 1\n' > "$work/progress.txt"
"$native" --headless --data-dir "$work/data" --script "$work/progress.txt" > "$work/log.txt" 2>&1
cat > "$work/play.txt" <<'TXT'
wait 3.5
click Canvas/MainPanel/ModeSelect
click Canvas/Modes/EnvButton1
click Canvas/Environment1/Level2
frames 1
hold w
wait 7
release w
wait 2.5
TXT
"$native" --headless --seed 5 --data-dir "$work/data" --script "$work/play.txt" --record "$work/run.txt" \
  >> "$work/log.txt" 2>&1
"$native" --replay "$work/run.txt" --dump-state "$work/amd64.json" >> "$work/log.txt" 2>&1
(cd "$root" && "${arm[@]}" --replay "$work/run.txt" --dump-state "$work/arm64.json" >> "$work/log.txt" 2>&1) ||
  { tail -n 20 "$work/log.txt" >&2; exit 1; }
python3 - "$work/amd64.json" "$work/arm64.json" <<'PY'
import json, sys

def outcome(dump):
    found = {"result": "playing", "coins": dump["prefs"].get("total_coins")}
    for o in dump["objects"]:
        for c in o.get("components", []):
            if c.get("type") == "GamePlayController":
                found["kills"] = c["fields"].get("run_kills")
        if o.get("path") == "Canvas/CompletePanel" and o.get("active"):
            found["result"] = "complete"
        if o.get("path") == "Canvas/FailPanel" and o.get("active"):
            found["result"] = "failed"
    return found

def first_difference(a, b, at=""):
    if type(a) != type(b):
        return at or "/", a, b
    if isinstance(a, dict):
        for key in sorted(set(a) | set(b)):
            if key not in a or key not in b:
                return f"{at}/{key}", a.get(key, "(none)"), b.get(key, "(none)")
            found = first_difference(a[key], b[key], f"{at}/{key}")
            if found: return found
        return None
    if isinstance(a, list):
        for i, (x, y) in enumerate(zip(a, b)):
            found = first_difference(x, y, f"{at}/{i}")
            if found: return found
        if len(a) != len(b):
            return f"{at} (length)", len(a), len(b)
        return None
    return None if a == b else (at, a, b)

amd64, arm64 = (json.load(open(f)) for f in sys.argv[1:3])
here, there = outcome(amd64), outcome(arm64)
print(f"amd64 replay: {here}")
print(f"arm64 replay: {there}")
if open(sys.argv[1], "rb").read() == open(sys.argv[2], "rb").read():
    print("the two state dumps are byte-identical")
else:
    path, a, b = first_difference(amd64, arm64)
    print(f"the state dumps differ first at {path}: amd64 {json.dumps(a)[:200]}, arm64 {json.dumps(b)[:200]}")
if here != there:
    sys.exit("arm64 smoke: the replay did not reach the same outcome on both")
PY
step "done"
