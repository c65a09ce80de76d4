# Writes assets/scenes/Mode2.json and Mode3.json. From Mode1.json they take only the level spine,
# by object name (controller, pools, objectives, camera, sun, music and the canvas with its panels
# and buttons); their routes, environments (grounds and roadside scenery), traffic and enemies are
# laid out here. Mode2 runs over flat country, fast, with ramps and a jump; Mode3 climbs hills.
# Run from the project root: python3 scripts/make_mode_scenes.py
#   python3 scripts/make_mode_scenes.py --check    exit 1 when a shipped scene is stale
import copy, functools, json, math, sys

import road_placement

base = json.load(open("assets/scenes/Mode1.json"))
SPINE = ["AdLayer", "GameController", "WeaponPool", "KillObjective", "FailView", "MainCamera", "Sun", "Music",
         "Canvas"]

ROAD_WIDTH = 13          # two cars abreast, and the gate companion 5 m beside its gate still on the surface
VERGE, BARRIER = 1.5, 0.4
ARCH_HALF_WIDTH, FINISH_LINE_HALF_WIDTH = 5.9, 4.0
ROAD_MAX_SEGMENT = 8
SCENERY_STEP = 28
GATE_TRIGGER_BACK = 30   # a gate's trigger lies this far back along the road from where its enemy appears
PLAYER_TURRET_RANGE = 60  # nothing that counts as a kill stands this close to a start: an idle car wins nothing


# --- routes -------------------------------------------------------------------------------------
# A route is written as a drive: ("S", metres, rise) runs straight, ("T", degrees, radius, rise)
# bends (positive to the right, seen driving). The control points lie on the arcs, close enough
# that the road's curve keeps each bend's radius.
def trace(origin, program, start_height=0.05):
    x, z = origin
    y = start_height
    heading = 0.0  # degrees from +z towards +x
    points = [(x, y, z)]
    for step in program:
        if step[0] == "S":
            _, length, rise = step
            n = max(1, math.ceil(length / 20))
            for i in range(1, n + 1):
                d = length / n
                h = math.radians(heading)
                x += math.sin(h) * d
                z += math.cos(h) * d
                y += rise / n
                points.append((x, y, z))
        else:
            _, degrees, radius, rise = step
            arc = abs(math.radians(degrees)) * radius
            n = max(2, math.ceil(arc / 7))
            side = 1 if degrees > 0 else -1
            h = math.radians(heading)
            # centre of the bend, to the right of the car for a right-hand bend
            cx = x + side * math.cos(h) * radius
            cz = z - side * math.sin(h) * radius
            for i in range(1, n + 1):
                hh = math.radians(heading + degrees * i / n)
                px = cx - side * math.cos(hh) * radius
                pz = cz + side * math.sin(hh) * radius
                points.append((px, y + rise * i / n, pz))
            heading += degrees
            x, z = points[-1][0], points[-1][2]
            y += rise
    return points


def polyline(points, step=2.0):
    """Samples a line through the control points every `step` metres: (distance, x, y, z, heading)."""
    out = []
    travelled = 0.0
    for (a, b) in zip(points, points[1:]):
        seg = math.dist((a[0], a[2]), (b[0], b[2]))
        heading = math.degrees(math.atan2(b[0] - a[0], b[2] - a[2]))
        n = max(1, int(seg / step))
        for i in range(n):
            t = i / n
            out.append((travelled + seg * t, a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t,
                        a[2] + (b[2] - a[2]) * t, heading))
        travelled += seg
    last = points[-1]
    out.append((travelled, last[0], last[1], last[2], out[-1][4]))
    return out


def at(line, distance):
    best = min(line, key=lambda p: abs(p[0] - distance))
    return best


def heading_gap(a, b):
    return abs((a - b + 180) % 360 - 180)


# --- level designs -------------------------------------------------------------------------------
# Each level: where its road starts, the drive, its ramps (start, length, height, gap), its spawn
# gates, and its roadblocks: enemies parked beside the road, spread evenly along it, their
# templates taken in turn. Later levels bring more of them, more rocket trucks among them, and
# guns that reach further and fire faster, on tougher cars (`guns`: range in metres, seconds
# between shots, hit points against the template's).
# The kill target leaves two enemies spare.
B, T, V = "EnemyCar1", "EnemyCar2", "EnemyCar3"  # buggy, rocket truck, black buggy
TEMPLATE_HP = {B: 5, T: 8, V: 5}  # their templates' hit points, which the harder levels raise
MODE2 = [
    # Out of town along the boulevard: two gentle dog-legs.
    dict(program=[("S", 100, 0), ("T", 90, 40, 0), ("S", 60, 0), ("T", -90, 40, 0), ("S", 120, 0),
                  ("T", -90, 40, 0), ("S", 60, 0), ("T", 90, 40, 0), ("S", 150, 0), ("T", 60, 50, 0), ("S", 80, 0),
                  ("T", -60, 50, 0), ("S", 120, 0), ("T", -90, 40, 0), ("S", 60, 0), ("T", 90, 40, 0), ("S", 120, 0)],
         ramps=[], gates=2, parked=(3, [B]), guns=None),
    # Round the blocks, over a ramp on the back straight.
    dict(program=[("S", 70, 0), ("T", 90, 35, 0), ("S", 40, 0), ("T", 90, 35, 0), ("S", 200, 0),
                                   ("T", -90, 30, 0), ("S", 50, 0), ("T", -90, 30, 0), ("S", 230, 0),
                                   ("T", 40, 60, 0), ("S", 200, 0)],
         ramps=[(340, 10, 0.8, 0)], gates=3, parked=(5, [B, T, V]), guns=(55, 0.3, 1.2)),
    # The chicanes, with the red gate closing one lane.
    dict(program=[("S", 80, 0), ("T", -90, 40, 0), ("S", 60, 0), ("T", 90, 40, 0), ("S", 90, 0),
                                   ("T", 90, 40, 0), ("S", 60, 0), ("T", -90, 40, 0), ("S", 100, 0),
                                   ("T", -60, 50, 0), ("T", 60, 50, 0), ("S", 150, 0)],
         ramps=[], gates=3, parked=(8, [B, T, V]), guns=(55, 0.25, 1.5), red_gate=330),
    # The S-bends of the old quarter and a jump across the cut.
    dict(program=[("S", 90, 0), ("T", 90, 30, 0), ("S", 50, 0), ("T", 90, 30, 0), ("S", 140, 0),
                                     ("T", -90, 30, 0), ("S", 50, 0), ("T", -90, 30, 0), ("S", 140, 0),
                                     ("T", 90, 30, 0), ("S", 50, 0), ("T", 90, 30, 0), ("S", 150, 0)],
         ramps=[(580, 8, 0.9, 6)], gates=4, parked=(9, [T, B, V, T]), guns=(60, 0.25, 1.6), respawner=True),
    # The grand tour: three hairpin pairs, over the railway embankment, two ramps, a getaway
    # truck to run down.
    dict(program=[("S", 100, 0), ("T", -90, 40, 0), ("S", 40, 0), ("T", -90, 40, 0), ("S", 160, 0),
                                     ("T", 90, 35, 0), ("S", 60, 0), ("T", 90, 35, 0), ("S", 160, 6),
                                     ("T", -90, 35, 0), ("S", 60, 0), ("T", -90, 35, 0), ("S", 160, -6),
                                     ("T", 45, 60, 0), ("S", 120, 0)],
         ramps=[(300, 10, 0.8, 0), (1000, 10, 0.8, 0)], gates=5, parked=(11, [T, B, V, B]), guns=(55, 0.25, 2.0), mover=True),
]

MODE3 = [
    # Over the first hill and down again.
    dict(program=[("S", 80, 0), ("T", 30, 70, 1), ("S", 80, 5), ("T", -30, 70, 1), ("S", 60, 2),
                                 ("T", -90, 40, 0), ("S", 50, 0), ("T", -90, 40, -1), ("S", 200, -8),
                                 ("T", 60, 50, 0), ("S", 100, 0), ("T", 90, 40, 0), ("S", 120, 0), ("T", -60, 50, 0),
                                 ("S", 100, 0), ("T", -60, 50, 0), ("S", 120, 0)],
         ramps=[], gates=2, parked=(3, [B]), guns=None),
    # Switchbacks up a ridge, then the long run down its far side.
    dict(program=[("S", 100, 3), ("T", 180, 28, 1), ("S", 100, 6), ("T", -180, 28, 1), ("S", 110, 7),
                                   ("T", 90, 45, 0), ("S", 60, 0), ("T", 90, 45, -1), ("S", 220, -14), ("T", -45, 60, 0),
                                   ("S", 40, 0)],
         ramps=[], gates=3, parked=(6, [B, T, V]), guns=(50, 0.35, 1.2)),
    # Over a spur with a ramp on its shoulder, then the climb to the top past the red gate.
    dict(program=[("S", 70, 0), ("T", -60, 50, 1), ("S", 90, 5), ("T", 60, 50, 1), ("S", 80, 0),
                                   ("T", 90, 35, 0), ("S", 40, 0), ("T", 90, 35, 0), ("S", 90, 9),
                                   ("T", -90, 35, 1), ("S", 40, 1), ("T", -90, 35, 1), ("S", 160, 5)],
         ramps=[(300, 10, 0.7, 0)], gates=3, parked=(8, [B, T, V]), guns=(55, 0.25, 1.5), red_gate=400),
    # Three hairpins up to the pass and a jump off its crest.
    dict(program=[("S", 90, 0), ("T", 180, 30, 2), ("S", 140, 9), ("T", -180, 30, 2), ("S", 140, 9),
                                     ("T", 180, 30, 1), ("S", 140, 4), ("T", -90, 50, 0), ("S", 60, 0), ("T", -90, 50, -1),
                                     ("S", 100, -8)],
         ramps=[(1025, 8, 0.9, 6)], gates=4, parked=(9, [T, B, V, T]), guns=(60, 0.25, 1.5), respawner=True),
    # The mountain: the longest climb, the tightest bends and the most guns.
    dict(program=[("S", 100, 0), ("T", -90, 40, 2), ("S", 60, 3), ("T", -90, 40, 2), ("S", 160, 11),
                                      ("T", 180, 30, 2), ("S", 160, 10), ("T", -180, 30, 1), ("S", 160, 2),
                                      ("T", 90, 45, 0), ("S", 80, -3), ("T", 90, 45, -1), ("S", 120, -9),
                                      ("T", -45, 60, 0), ("S", 80, -5)],
         ramps=[(1060, 10, 0.8, 0)], gates=5, parked=(11, [T, B, T, V]), guns=(60, 0.22, 1.8), mover=True),
]

# Roadside scenery of each environment, in turn along the road, and how far out it stands.
ENV_PROPS = {
    "env1": (["@BuildingBlock", "@BuildingHouse", "@BuildingTower", "@BuildingHouse", "@LampPost"], 17),
    "env2": (["@Rock", "@RockLarge", "@Rock", "@Bush"], 14),
    "env3": (["@TreePine", "@TreeRound", "@Bush", "@TreePine"], 13),
    "env4": ([None], 15),  # containers, built below
}
GROUND_MATERIALS = {"env1": "GroundCity", "env2": "GroundSand", "env3": "GroundGrass", "env4": "GroundHarbour"}


def checkpoint_distances(length):
    count = max(6, round(length / 100))
    first = 60
    last = length - 15
    return [first + (last - first) * k / (count - 1) for k in range(count)]


def gate_distances(line, wanted, length, taken):
    """Places spawn gates where the road runs along the z axis and was straight for its trigger's
    run-up, so the enemy appears ahead on the road and the gate's companion, 5 m to the side
    and 10 m back along the world axes, lands on the road."""
    candidates = []
    for p in line:
        d = p[0]
        if d < 110 or d > length - 60:
            continue
        if min(heading_gap(p[4], 0), heading_gap(p[4], 180)) > 8:
            continue
        back = at(line, d - GATE_TRIGGER_BACK - 2)
        if heading_gap(back[4], p[4]) > 6:
            continue
        companion = (p[1] + 5, p[3] - 10)
        near = min(line, key=lambda q: math.dist((q[1], q[3]), companion))
        if math.dist((near[1], near[3]), companion) > ROAD_WIDTH / 2 - 0.5:
            continue
        if any(abs(d - t) < 20 for t in taken):
            continue
        candidates.append(d)
    picks = []
    spacing = (length - 170) / max(1, wanted)
    for k in range(wanted):
        aim = 110 + spacing * (k + 0.5)
        free = [c for c in candidates if all(abs(c - q) > 40 for q in picks)]
        if not free:
            raise SystemExit(f"no room for spawn gate {k + 1} (of {wanted}) on a road of {length:.0f} m")
        picks.append(min(free, key=lambda c: abs(c - aim)))
    return sorted(picks)


placement = functools.partial(road_placement.placement, decimals=1)


class Level:
    def __init__(self, mode, index, design, origin):
        self.mode, self.index, self.d = mode, index, design
        self.lid = f"level{index}"
        self.road_id = f"road{index}"
        self.points = trace(origin, design["program"])
        self.line = polyline(self.points)
        self.length = self.line[-1][0]
        count, cycle = design["parked"]
        first, last = PLAYER_TURRET_RANGE + 40, self.length - 60
        self.parked = [(self.clear_of_ramps(round(first + (last - first) * k / max(1, count - 1))), 4 if k % 2 == 0 else -4,
                        cycle[k % len(cycle)]) for k in range(count)]
        self.kills = self.enemy_count() - 2

    def clear_of_ramps(self, distance):
        """`distance`, or just past the ramp or jump it would stand on."""
        for start, length, _, gap in self.d["ramps"]:
            end = start + length + (gap if gap else length)
            if start - 8 <= distance <= end + 8:
                return end + 10
        return distance

    def road(self):
        fields = {"points": [{"position": [round(x, 2), round(y, 2), round(z, 2)]} for x, y, z in self.points],
                  "width": ROAD_WIDTH}
        fields["points"][0]["width"] = ROAD_WIDTH
        for p in fields["points"]:
            p["width"] = ROAD_WIDTH
        del fields["width"]
        # Long straights need few cross sections; the road adds more through bends, crests and ramps.
        fields["max_segment"] = ROAD_MAX_SEGMENT
        if self.d["ramps"]:
            fields["ramps"] = [dict(start=s, length=l, height=h, **({"gap": g} if g else {}))
                               for s, l, h, g in self.d["ramps"]]
        return {"id": self.road_id, "name": f"Road{self.index}", "components": [{"type": "Road", "fields": fields}]}

    def start(self):
        x, y, z = self.points[0]
        return {"id": f"start{self.index}", "name": f"Start{self.index}",
                "transform": {"position": [x, round(y + 0.5, 2), z + 5], "rotation_euler": [0, 0, 0]}}

    def level(self):
        lid, rid = self.lid, self.road_id
        ch = []
        end = self.length
        # Spawned enemies and companions drive for the finish, so the player chases them down the road.
        ch.append({"name": "CarPos", "tag": "CarPos",
                   "components": [placement(rid, end - 8)]})
        cps = [self.clear_of_ramps(d) for d in checkpoint_distances(end)]
        for k, dist in enumerate(cps):
            last = k == len(cps) - 1
            arch = {"name": "Arch", "transform": {"scale": [(ROAD_WIDTH / 2 + 0.6) / ARCH_HALF_WIDTH, 1, 1]}}
            finish = {"name": "FinishLine", "transform": {"scale": [ROAD_WIDTH / 2 / FINISH_LINE_HALF_WIDTH, 1, 1]}}
            ch.append({"id": f"{lid}_cp{k + 1}", "name": f"Checkpoint{k + 1}", "active": k == 0,
                       "instance": "@FinishCheckpoint" if last else "@Checkpoint",
                       "components": [placement(rid, dist, height=2),
                                      {"type": "BoxCollider", "fields": {"size": [ROAD_WIDTH + 2 * VERGE, 3, 2]}},
                                      {"type": "checkpoint", "fields": {} if last else {"NextCheckPoint": f"#{lid}_cp{k + 2}"}}],
                       "children": [arch, finish] if last else [arch]})
        taken = [p[0] for p in self.parked] + ([self.d["red_gate"]] if "red_gate" in self.d else [])
        taken += [d for start, length, _, gap in self.d["ramps"] for d in range(start - 10, start + 2 * length + gap + 10, 10)]
        self.gates = gate_distances(self.line, self.d["gates"], end, taken)
        for k, dist in enumerate(self.gates):
            ch.append({"name": f"EnemySpawn{k + 1}",
                       "components": [placement(rid, dist, height=0.5),
                                      {"type": "BoxCollider", "fields": {"is_trigger": True, "size": [ROAD_WIDTH + 2 * VERGE, 3, 2],
                                                                         "center": [0, 1, -GATE_TRIGGER_BACK]}},
                                      {"type": "ins_enemy"}]})
        for k, (dist, offset, template) in enumerate(self.parked):
            if dist < PLAYER_TURRET_RANGE + 20:
                raise SystemExit(f"Mode{self.mode} level {self.index}: a parked enemy at {dist} m is within reach of the start")
            enemy = {"instance": f"@{template}", "name": f"Enemy{k + 1}",
                     "components": [placement(rid, dist, offset=offset, height=0.5, yaw=180),
                                    {"type": "move_navmesh", "remove": True}]}
            guns = self.d["guns"]
            if guns and template == T:
                enemy["children"] = [{"name": "RocketLauncher", "components": [{"type": "WeaponLauncher", "fields": {
                    "range": guns[0] + 10, "fire_interval": round(guns[1] * 6, 2)}}]}]
            elif guns:
                enemy["children"] = [{"name": "NpcTurret", "components": [{"type": "ShootController", "fields": {
                    "rang": guns[0], "FiringSpeed": guns[1]}}]}]
            if guns and guns[2] != 1:
                enemy["components"].append({"type": "DamageManager", "fields": {"HP": round(TEMPLATE_HP[template] * guns[2])}})
            if self.d.get("respawner") and k == 0:
                # The first roadblock is rebuilt where it fell until the kill target is nearly met.
                enemy["components"].append({"type": "institaed_object", "fields": {"respwan_obj": f"@{template}"}})
            ch.append(enemy)
        if "red_gate" in self.d:
            # The red gate closes the left half of the road: the right half is the way on.
            ch.append({"id": f"{lid}_red", "name": "RedGate", "instance": "@FailGate",
                       "components": [placement(rid, self.d["red_gate"], offset=-ROAD_WIDTH / 4, height=1.5),
                                      {"type": "BoxCollider", "fields": {"size": [ROAD_WIDTH / 2 - 1.5, 3, 2]}},
                                      # Planned paths keep a car's width clear of the gate, and
                                      # settle into the open lane before it.
                                      {"type": "NavObstacle", "fields": {"center": [0.5, 0, 0], "size": [ROAD_WIDTH / 2 + 1.5, 3, 14]}},
                                      {"type": "checkpoint1"}],
                       "children": [{"name": "Barrier", "transform": {"scale": [ROAD_WIDTH / 2 - 1.5, 1, 0.4]}}]})
        if self.d.get("mover"):
            # A getaway truck sets off from beside the road for the finish when the level starts.
            ch.append({"instance": "@TargetCar", "name": "Getaway",
                       "components": [placement(rid, 140, offset=3, height=0.5),
                                      {"type": "move_navmesh", "remove": True},
                                      {"type": "move_navmesh1", "fields": {"goal": f"#{lid}_goal"}},
                                      {"type": "DamageManager", "fields": {"mode2_obj": True}}]})
            ch.append({"id": f"{lid}_goal", "name": "GetawayGoal", "components": [placement(rid, end - 20)]})
        # A flashing beacon warns of each roadblock, and a crate or two to knock aside.
        for k, (dist, offset, _) in enumerate(self.parked):
            ch.append({"name": f"Beacon{k + 1}",
                       "components": [placement(rid, dist - 12, offset=math.copysign(ROAD_WIDTH / 2 + 0.8, offset), height=2.5),
                                      {"type": "Light", "fields": {"intensity": 1, "color": [1, 0.3, 0.1], "range": 12}},
                                      {"type": "Lighting", "fields": {"flashingFlg": True, "minLight": 0.2, "maxLight": 1.5, "lighting": 3}}]})
        return {"id": lid, "name": f"Level{self.index}", "active": False, "children": ch}

    def enemy_count(self):
        return self.d["gates"] + len(self.parked) + (1 if self.d.get("mover") else 0)


def far_from_roads(p, levels, clearance):
    for lv in levels:
        for q in lv.line[::3]:
            if abs(q[1] - p[0]) < clearance and abs(q[3] - p[1]) < clearance and math.dist((q[1], q[3]), p) < clearance:
                return False
    return True


def roadside(level, levels, env_id):
    """The environment's scenery along one level's road: a piece every SCENERY_STEP metres, on
    the two sides in turn (each piece is an object of the scene, and a scene holds four
    environments' worth, so their count is what a scene load pays for)."""
    templates, out = ENV_PROPS[env_id]
    props = []
    k = step = 0
    d = 20.0
    while d < level.length - 10:
        p = at(level.line, d)
        h = math.radians(p[4])
        for side in ((1, -1)[step % 2],):
            # right of the road, driving, is (cos h, -sin h) in x and z
            x = p[1] + side * math.cos(h) * out
            z = p[3] - side * math.sin(h) * out
            if not far_from_roads((x, z), levels, out - 3):
                continue
            template = templates[k % len(templates)]
            k += 1
            pos = [round(x, 2), 0, round(z, 2)]
            yaw = round(p[4] + (90 if side > 0 else -90), 1)
            if template is None:
                colour = ["ContainerBlue", "ContainerRed"][k % 2]
                props.append({"name": "Container", "transform": {"position": [pos[0], 1.3, pos[2]], "rotation_euler": [0, p[4], 0],
                                                                 "scale": [2.4, 2.6, 6]},
                              "components": [{"type": "MeshRenderer", "fields": {"shape": "box", "material": colour}}]})
            else:
                props.append({"instance": template, "transform": {"position": pos, "rotation_euler": [0, yaw, 0]}})
        d += SCENERY_STEP
        step += 1
    return {"name": f"Level{level.index}Side", "children": props}


LAYOUT_ROW = 950   # metres of levels side by side before the next row
LAYOUT_GAP = 40    # between the outermost roadside of two levels


def layout(designs):
    """Where each level's road starts: the levels side by side in rows, each clear of the others."""
    origins = []
    x = z = row_depth = 0.0
    for design in designs:
        line = polyline(trace((0, 0), design["program"]))
        x0, x1 = min(p[1] for p in line), max(p[1] for p in line)
        z0, z1 = min(p[3] for p in line), max(p[3] for p in line)
        if x > 0 and x + (x1 - x0) > LAYOUT_ROW:
            x, z, row_depth = 0.0, z + row_depth + LAYOUT_GAP, 0.0
        origins.append((round(x - x0, 1), round(z - z0, 1)))
        x += x1 - x0 + LAYOUT_GAP
        row_depth = max(row_depth, z1 - z0)
    return origins


def check_layout(mode, levels):
    boxes = []
    for lv in levels:
        xs = [p[1] for p in lv.line]
        zs = [p[3] for p in lv.line]
        boxes.append((min(xs) - 15, max(xs) + 15, min(zs) - 15, max(zs) + 15))
        # A road must not run into itself.
        for a in lv.line[::2]:
            for b in lv.line[::2]:
                if b[0] - a[0] > 60 and math.dist((a[1], a[3]), (b[1], b[3])) < ROAD_WIDTH + 2 * (VERGE + BARRIER) + 4:
                    raise SystemExit(f"Mode{mode} level {lv.index}: the road meets itself at {a[0]:.0f} m and {b[0]:.0f} m")
    for i in range(len(boxes)):
        for j in range(i + 1, len(boxes)):
            a, b = boxes[i], boxes[j]
            if a[0] < b[1] and b[0] < a[1] and a[2] < b[3] and b[2] < a[3]:
                raise SystemExit(f"Mode{mode}: levels {i + 1} and {j + 1} overlap")
    return boxes


def spine_object(name):
    for o in base["objects"]:
        # a placed template carries its template's name unless the placement renames it
        if o.get("name", o.get("instance", "").lstrip("@")) == name:
            return copy.deepcopy(o)
    raise SystemExit(f"Mode1.json has no \"{name}\" object")


def find(o, pred):
    if pred(o):
        return o
    for c in o.get("children", []):
        r = find(c, pred)
        if r:
            return r
    return None


def component(o, type_):
    return next(c for c in o["components"] if c["type"] == type_)


def goal_text(level):
    finish = "Finish, not the red gate," if "red_gate" in level.d else "Reach the finish"
    return f"{finish} or destroy {level.kills} enemies"


def make(mode):
    designs = MODE2 if mode == 2 else MODE3
    levels = [Level(mode, i, d, o) for i, (d, o) in enumerate(zip(designs, layout(designs)), start=1)]
    boxes = check_layout(mode, levels)
    x0 = min(b[0] for b in boxes) - 60
    x1 = max(b[1] for b in boxes) + 60
    z0 = min(b[2] for b in boxes) - 60
    z1 = max(b[3] for b in boxes) + 60
    ground_at = [round((x0 + x1) / 2, 1), -0.5, round((z0 + z1) / 2, 1)]
    ground_size = [round(x1 - x0, 1), 1, round(z1 - z0, 1)]
    spine = {name: spine_object(name) for name in SPINE}
    objs = [spine["AdLayer"], spine["GameController"], spine["WeaponPool"], spine["KillObjective"], spine["FailView"]]

    level_objs = [lv.level() for lv in levels]
    # Environments: each its sky, its ground and scenery along every road.
    envs = []
    env_grounds = []
    mode1_envs = spine_object("Environments")
    vegetation = []
    for env in mode1_envs["children"]:
        eid = env["id"]
        sky = next(c for c in env["children"] if c["name"] == "Sky")
        ground = {"id": f"{eid}_ground", "name": "Ground", "transform": {"position": ground_at, "scale": ground_size},
                  "components": [{"type": "MeshRenderer", "fields": {"shape": "box", "material": GROUND_MATERIALS[eid]}}]}
        env_grounds.append("#" + ground["id"])
        scenery = {"id": f"{eid}_scenery", "name": "Scenery", "children": [roadside(lv, levels, eid) for lv in levels]}
        if eid in ("env3",):
            vegetation.append("#" + scenery["id"])
        envs.append({"id": eid, "name": env["name"], "active": False, "children": [sky, ground, scenery]})
    objs.append({"name": "Environments", "children": envs})
    objs.append({"name": "StartPoints", "children": [lv.start() for lv in levels]})
    # Under everything, a hair below the environments' grounds: what the desert weather repaints.
    objs.append({"id": "ground", "name": "Ground", "transform": {"position": [ground_at[0], -0.55, ground_at[2]], "scale": ground_size},
                 "components": [{"type": "BoxCollider", "fields": {}},
                                {"type": "MeshRenderer", "fields": {"shape": "box", "material": "Ground"}}]})
    objs += level_objs
    objs += [spine["MainCamera"], spine["Sun"], spine["Music"]]
    canvas = spine["Canvas"]
    objs.append(canvas)
    # Roads stay active whichever level runs, so the navigation mesh covers every level.
    objs.append({"name": "Roads", "children": [lv.road() for lv in levels]})

    # The level tables of the spine: kill targets, countdowns, goal texts, minimap roads.
    controller = component(spine["GameController"], "GamePlayController")["fields"]
    controller["Enemy_AI"] = ["@EnemyCar1", "@EnemyCar2", "@EnemyCar3"]
    controller["Companion_Ai"] = ["@CompanionCar1", "@CompanionCar2", "@CompanionCar3"]
    component(spine["KillObjective"], "gp_manager")["fields"]["Enemies_Lenght"] = [lv.kills for lv in levels]
    goal = find(canvas, lambda o: any(c["type"] == "levelgoal" for c in o.get("components", [])))
    component(goal, "levelgoal")["fields"]["goals"] = [goal_text(lv) for lv in levels]
    timer = find(canvas, lambda o: any(c["type"] == "leveltimer" for c in o.get("components", [])))
    seconds = [COUNTDOWNS[mode][i] for i in range(5)]
    tf = component(timer, "leveltimer")["fields"]
    tf["time_given_min"] = [s // 60 for s in seconds]
    tf["time_given_Sec"] = [s % 60 for s in seconds]
    minimap = find(canvas, lambda o: any(c["type"] == "minimapview" for c in o.get("components", [])))
    component(minimap, "minimapview")["fields"]["roads"] = [f"#road{i}" for i in range(1, 6)]

    def weather(name, oid, template):
        return {"instance": "@" + template, "id": oid, "name": name, "active": False}
    objs.append(weather("Rain", "rain", "FxRain"))
    off = env_grounds + vegetation
    w = {"name": "Weather", "components": []}
    if mode == 2:
        w["components"].append({"type": "mmode2", "fields": {"ground_tx": "#ground:MeshRenderer", "desert_materail": "Desert",
                                                           "rain_ob": "#rain", "off_objs": off}})
    else:
        objs.append(weather("Snow", "snow", "FxSnow"))
        w["components"].append({"type": "mmode3", "fields": {"ground_tx": "#ground:MeshRenderer", "desert_materail": "Desert",
                                                           "rain_ob": "#rain", "Snow_ob": "#snow", "off_objs": off}})
    objs.append(w)
    return {"scene": f"Mode{mode}", "objects": objs}


# The shipped autopilot's time to win each level (turret-rally --level-report): each countdown
# gives a player this much more, less on the later levels, so the clock matters.
AUTOPILOT_SECONDS = {2: [52, 55, 63, 65, 92], 3: [60, 70, 63, 88, 109]}
COUNTDOWN_FACTOR = [2.0, 1.9, 1.8, 1.7, 1.6]
COUNTDOWNS = {mode: [5 * round(t * f / 5) for t, f in zip(times, COUNTDOWN_FACTOR)]
              for mode, times in AUTOPILOT_SECONDS.items()}

def layout_json(value, depth=0):
    """Objects down to a few levels deep on lines of their own and everything deeper on one line:
    readable in a diff, and a fraction of the size to parse that full indentation would be."""
    pad = "  " * (depth + 1)
    if depth < 4 and isinstance(value, dict) and value:
        items = [f"{pad}{json.dumps(k)}: {layout_json(v, depth + 1)}" for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + "  " * depth + "}"
    if depth < 4 and isinstance(value, list) and value and any(isinstance(v, (dict, list)) for v in value):
        items = [pad + layout_json(v, depth + 1) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + "  " * depth + "]"
    return json.dumps(value, separators=(",", ":"))


if __name__ == "__main__":
    check = "--check" in sys.argv[1:]
    stale = []
    for mode in (2, 3):
        path = f"assets/scenes/Mode{mode}.json"
        text = layout_json(make(mode)) + "\n"
        if check:
            try:
                current = open(path).read()
            except FileNotFoundError:
                current = ""
            if current != text:
                stale.append(path)
        else:
            with open(path, "w") as out:
                out.write(text)
    if stale:
        print(f"{', '.join(stale)} stale: run python3 scripts/make_mode_scenes.py", file=sys.stderr)
        sys.exit(1)
