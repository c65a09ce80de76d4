# Holds the shipped levels to the rules every level is designed to: measured by
# `turret-rally --level-report SCENE:N --level-report-json FILE` (the shipped autopilot, the
# default car and gun, clear weather, seed 1, and the same level left idle).
#
#   check_level_rules.py level EXE SCENE N FOLDER   one level: writes FOLDER/SCENE_N.json, checks it
#   check_level_rules.py scene SCENE FOLDER         the rules between the levels of one scene
#   check_level_rules.py all FOLDER SCENE...        the counts over every level of the named scenes
#
# Each problem is printed on its own line naming the scene, the level and the figure; the exit
# status is 1 when there is any.
import json, math, os, re, subprocess, sys

MIN_SECONDS, MAX_SECONDS = 45, 180
MIN_ROUTE = 600
MAX_OFF_CENTRELINE = 3
COUNTDOWN_RATIO = (1.25, 2.5)
CORNER_DEGREES, CORNER_RADII, MIN_CORNERS, MIN_TURNING = 30, (12, 80), 3, 180
CLIMB_GRADE, CLIMB_CHECKPOINTS = 0.03, 4
SPARE_ENEMIES = 2
THREATENED_HEALTH = 95       # levels 2 to 5 end below this
HARD_LEVELS_HEALTH = 80      # levels 4 and 5 on average at most this
LAST_TO_FIRST_TIME = 1.5


def level_problems(row):
    """What is wrong with one level's row of the report."""
    where = f"{row['scene']} level {row['level']}"
    n, lay, auto, idle = row["level"], row["layout"], row["autopilot"], row["idle"]
    out = []
    if auto["outcome"] != "won":
        out.append(f"{where}: the autopilot did not win ({auto['outcome']})")
    elif not MIN_SECONDS <= auto["seconds"] <= MAX_SECONDS:
        out.append(f"{where}: the autopilot won in {auto['seconds']:.1f} s, not {MIN_SECONDS}-{MAX_SECONDS} s")
    if auto["outcome"] == "won" and auto["seconds"] > 0:
        ratio = lay["countdown_seconds"] / auto["seconds"]
        if not COUNTDOWN_RATIO[0] <= ratio <= COUNTDOWN_RATIO[1]:
            out.append(f"{where}: the countdown of {lay['countdown_seconds']} s is {ratio:.2f} times the autopilot's "
                       f"{auto['seconds']:.1f} s, not {COUNTDOWN_RATIO[0]}-{COUNTDOWN_RATIO[1]}")
    if lay["route_length"] < MIN_ROUTE:
        out.append(f"{where}: the route is {lay['route_length']:.0f} m, under {MIN_ROUTE} m")
    off = lay.get("off_centreline")
    if off is None:
        out.append(f"{where}: the level has no road, so its checkpoints cannot be on one")
    elif off > MAX_OFF_CENTRELINE:
        out.append(f"{where}: a checkpoint stands {off:.1f} m off the road's centre line (at most {MAX_OFF_CENTRELINE})")
    if n >= 2:
        corners = [c for c in lay["corners"] if c["degrees"] >= CORNER_DEGREES and CORNER_RADII[0] <= c["radius"] <= CORNER_RADII[1]]
        if len(corners) < MIN_CORNERS:
            out.append(f"{where}: {len(corners)} corners of {CORNER_DEGREES} degrees or more with radii of "
                       f"{CORNER_RADII[0]}-{CORNER_RADII[1]} m, not {MIN_CORNERS}")
        if lay["turning_degrees"] < MIN_TURNING:
            out.append(f"{where}: the route turns {lay['turning_degrees']:.0f} degrees, under {MIN_TURNING}")
    if idle["outcome"] == "won":
        out.append(f"{where}: the level is won with no input")
    if n >= 2 and auto["health_percent"] >= THREATENED_HEALTH:
        out.append(f"{where}: the autopilot ends with {auto['health_percent']}% health, not below {THREATENED_HEALTH}%")
    if lay["kill_target"] > lay["enemies"] - SPARE_ENEMIES:
        out.append(f"{where}: the kill target {lay['kill_target']} leaves fewer than {SPARE_ENEMIES} of its "
                   f"{lay['enemies']} enemies spare")
    out += goal_problems(where, lay)
    return out


def goal_problems(where, lay):
    """The goal line names only what the level has: its kill target, and a red gate only where
    one stands."""
    goal = lay.get("goal", "")
    out = []
    if not goal:
        out.append(f"{where}: the level has no goal line")
    for number in re.findall(r"destroy (\d+)", goal):
        if int(number) != lay["kill_target"]:
            out.append(f"{where}: the goal \"{goal}\" asks for {number} kills, the kill target is {lay['kill_target']}")
    if "red gate" in goal and not lay.get("failure_gates", 0):
        out.append(f"{where}: the goal \"{goal}\" names a red gate the level does not have")
    return out


def climbs(lay):
    return lay["max_grade"] >= CLIMB_GRADE and lay["checkpoint_climb"] >= CLIMB_CHECKPOINTS


def scene_problems(rows):
    """Rules between the levels of one scene, from level 1 to the last."""
    rows = sorted(rows, key=lambda r: r["level"])
    scene = rows[0]["scene"]
    out = []
    first, last = rows[0]["autopilot"], rows[-1]["autopilot"]
    if first["outcome"] == "won" and last["outcome"] == "won" and last["seconds"] < LAST_TO_FIRST_TIME * first["seconds"]:
        out.append(f"{scene}: level {rows[-1]['level']} takes {last['seconds']:.1f} s, under {LAST_TO_FIRST_TIME} times "
                   f"level 1's {first['seconds']:.1f} s")
    hard = [r["autopilot"]["health_percent"] for r in rows if r["level"] >= 4]
    if hard and sum(hard) / len(hard) > HARD_LEVELS_HEALTH:
        out.append(f"{scene}: levels 4 and 5 end with {sum(hard) / len(hard):.1f}% health on average, over {HARD_LEVELS_HEALTH}%")
    for a, b in zip(rows, rows[1:]):
        la, lb = a["layout"], b["layout"]
        if lb["enemies"] < la["enemies"]:
            out.append(f"{scene}: level {b['level']} has {lb['enemies']} enemies, fewer than level {a['level']}'s {la['enemies']}")
        if lb["enemy_hit_points"] / max(lb["enemies"], 1) < la["enemy_hit_points"] / max(la["enemies"], 1):
            out.append(f"{scene}: level {b['level']}'s placed enemies are weaker on average than level {a['level']}'s")
    if rows[-1]["layout"]["enemies"] <= rows[0]["layout"]["enemies"]:
        out.append(f"{scene}: the last level has no more enemies than the first")
    return out


def every_level_problems(rows):
    """Counts over all the levels of the game."""
    out = []
    climbing = [r for r in rows if climbs(r["layout"])]
    if len(climbing) < 5:
        out.append(f"{len(climbing)} levels climb ({CLIMB_GRADE:.0%} over 50 m and checkpoints {CLIMB_CHECKPOINTS} m apart in height), not 5")
    jumping = [r for r in rows if r["layout"].get("ramps", 0) > 0]
    if len(jumping) < 3:
        out.append(f"{len(jumping)} levels have a jump or ramp, not 3")
    hurt = [r for r in rows if r["autopilot"]["health_percent"] < 100]
    if len(hurt) < 10:
        out.append(f"{len(hurt)} levels end below full health, not 10")
    return out


def read_rows(folder, scene):
    rows = []
    for name in sorted(os.listdir(folder)):
        if re.fullmatch(re.escape(scene) + r"_\d+\.json", name):
            rows += json.load(open(os.path.join(folder, name)))["levels"]
    return rows


def report(problems):
    for p in problems:
        print(p)
    return 1 if problems else 0


def main(argv):
    if len(argv) >= 5 and argv[0] == "level":
        exe, scene, level, folder = argv[1], argv[2], argv[3], argv[4]
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, f"{scene}_{level}.json")
        run = subprocess.run([exe, "--level-report", f"{scene}:{level}", "--level-report-json", path],
                             capture_output=True, text=True)
        print(run.stdout, end="")
        if run.returncode != 0:
            print(f"--level-report {scene}:{level} exited {run.returncode}:\n{run.stderr}")
            return 1
        return report([p for row in json.load(open(path))["levels"] for p in level_problems(row)])
    if len(argv) == 3 and argv[0] == "scene":
        rows = read_rows(argv[2], argv[1])
        if not rows:
            return report([f"{argv[1]}: no level was measured"])
        return report(scene_problems(rows))
    if len(argv) >= 3 and argv[0] == "all":
        rows = [r for scene in argv[2:] for r in read_rows(argv[1], scene)]
        return report(every_level_problems(rows))
    print(__doc__ if __doc__ else "usage: see the comment at the top of this file")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
