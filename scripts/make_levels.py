# Writes Mode1's five levels into assets/scenes/Mode1.json: each level's road (control points from
# a short list of straights and arcs below), its start point, checkpoints, enemies, spawn gates,
# failure gate and props, the level tables (kill targets, countdowns, goal lines), the roads the
# minimap draws, and the environments' scenery laid beside the roads. Everything else in the scene
# (controller, panels, buttons, HUD) is kept as it is.
#
# Run from the project root after changing a route or an enemy table, then rebake the navmeshes:
#   python3 scripts/make_levels.py            rewrite the scene
#   python3 scripts/make_levels.py --check    exit 1 when the shipped scene is stale
#   turret-rally --bake-navmeshes assets/navmesh
import argparse, copy, functools, json, math, os, sys

import road_placement

parser = argparse.ArgumentParser()
parser.add_argument("--check", action="store_true")
parser.add_argument("--scene", default="assets/scenes/Mode1.json")
args = parser.parse_args()

ROAD_WIDTH = 12          # two cars abreast and room to pass an enemy coming the other way
CHECKPOINT_HEIGHT = 2    # a checkpoint's trigger box stands this far above the surface
GATE_AHEAD = 40          # a spawn gate's enemy appears this far up the road from its trigger
# Lowest distance between the centre lines of two roads, and from a building to any centre line.
ROAD_CLEARANCE = 30
SCENERY_CLEARANCE = 16
STRIPS_PER_LEVEL = 2

# A route is a list of pieces from the road's first point, which stands 25 m behind the start
# point facing north (+z): the companion car appears 25 m north of the start, so every road
# begins with a straight run north.
#   ("straight", metres, climb)            climb in metres over the piece
#   ("arc", degrees, radius, climb)        positive degrees turn towards +x
# Heights are relative to the road's first point.
LEVELS = [
    {   # Level 1: the walled field of parked enemies, then the climb and the long way round.
        "origin": (0, 0),
        "fixed_points": [(0, 0.05, -25), (0, 0.05, 30), (0, 0.15, 75), (0, 0.8, 100), (-3, 2.2, 125),
                         (-14, 4.5, 148, -4), (-38, 6.8, 162, -5), (-66, 8, 160, -4), (-88, 8.5, 145, -3),
                         (-100, 8.5, 120)],
        "pieces": [("straight", 40, -1.5), ("arc", 90, 34, -1.0), ("straight", 50, -2.0), ("arc", 90, 40, 0),
                   ("straight", 70, 3.0), ("arc", 70, 45, 2.0), ("straight", 190, 0)],
        "ramps": [{"start": 150, "length": 8, "height": 0.6}],
        "barrier_gaps": [[0, 118]],
        "checkpoints": [55, 85, 180, 272, 360, 450, 540, 630, 720, 790],
        "gates": [("ins_enemy1", 620), ("ins_enemy1", 690), ("ins_enemy1", 730), ("ins_enemy1", 755)],
        "gate_template": "@EnemyCar1",
        "kills": 5, "countdown": 90, "goal": "Reach the finish or destroy 5 enemies",
        "props": "start",
        "enemy_hp": 1.0, "enemy_range": 35, "enemy_fire": 0.5,
    },
    {   # Level 2: a lap of sweeping corners with a climb to a crest.
        "origin": (420, 0),
        "pieces": [("straight", 90, 0), ("arc", 90, 45, 2), ("straight", 60, 4), ("arc", -120, 35, 2),
                   ("straight", 70, 0), ("arc", 120, 40, -2), ("straight", 80, -4), ("arc", 60, 60, 0),
                   ("straight", 60, 0), ("arc", -60, 40, 0), ("straight", 60, 0)],
        "checkpoints": [100, 180, 260, 340, 420, 500, 580, 660, 735],
        "gates": [("ins_enemy", 40), ("ins_enemy1", 230), ("ins_enemy1", 400), ("ins_enemy1", 560), ("ins_enemy1", 640)],
        "parked": [(300, 3, "@EnemyCar1"), (470, -3, "@EnemyCar2"), (640, 3, "@EnemyCar1")],
        "gate_template": "@EnemyCar2",
        "kills": 6, "countdown": 90, "goal": "Reach the finish or destroy 6 enemies",
        "props": "start",
        "enemy_hp": 2.5, "enemy_range": 40, "enemy_fire": 0.5,
    },
    {   # Level 3: a snake up the hillside with a jump on its middle straight.
        "origin": (840, 0),
        "pieces": [("straight", 100, 0), ("arc", 90, 40, 1), ("straight", 100, 5), ("arc", -90, 35, 1),
                   ("straight", 80, 0), ("arc", -90, 35, 0), ("straight", 100, -3), ("arc", 90, 45, 0),
                   ("straight", 60, 0), ("arc", 90, 40, 0), ("straight", 100, 3), ("arc", -90, 40, 0),
                   ("straight", 60, 0)],
        "ramps": [{"start": 205, "length": 10, "height": 1.0, "gap": 5}],
        "checkpoints": [100, 190, 280, 370, 460, 550, 640, 730, 820, 900, 955],
        "gates": [("ins_enemy1", 150), ("ins_enemy", 330), ("ins_enemy1", 480), ("ins_enemy1", 700), ("ins_enemy", 900)],
        "parked": [(250, 3, "@EnemyCar1"), (560, -3, "@EnemyCar2", "respawns"), (800, 3, "@EnemyCar2")],
        "gate_template": "@EnemyCar3",
        "fail_gate": True,
        "kills": 6, "countdown": 100, "goal": "Finish, not the red gate, or destroy 6 enemies",
        "props": "start",
        "enemy_hp": 3.0, "enemy_range": 45, "enemy_fire": 0.45,
    },
    {   # Level 4: tight hairpins and a long climb.
        "origin": (1260, 0),
        "pieces": [("straight", 90, 0), ("arc", -90, 28, 0), ("straight", 90, 6), ("arc", 90, 30, 1),
                   ("straight", 70, 2), ("arc", 90, 28, 0), ("straight", 110, 5), ("arc", -90, 30, 0),
                   ("straight", 60, 0), ("arc", -90, 26, 0), ("straight", 110, -6), ("arc", 90, 30, 0),
                   ("straight", 80, -4), ("arc", 60, 50, 0), ("straight", 60, 0)],
        "checkpoints": [100, 190, 280, 370, 460, 550, 640, 730, 820, 910, 980],
        "gates": [("ins_enemy1", 150), ("ins_enemy", 290), ("ins_enemy1", 420), ("ins_enemy1", 650), ("ins_enemy", 810),
                  ("ins_enemy1", 900)],
        "parked": [(230, 3, "@EnemyCar1"), (480, -3, "@EnemyCar2", "respawns"), (700, 3, "@EnemyCar2", "ambush"),
                   (760, -3, "@EnemyCar1", "ambush")],
        "gate_template": "@EnemyCar2",
        "fail_gate": True,
        "kills": 8, "countdown": 100, "goal": "Finish, not the red gate, or destroy 8 enemies",
        "props": "start",
        "enemy_hp": 3.5, "enemy_range": 50, "enemy_fire": 0.4,
    },
    {   # Level 5: the long run: every kind of corner, two climbs and two jumps.
        "origin": (1680, 0),
        "pieces": [("straight", 110, 0), ("arc", 90, 45, 1), ("straight", 120, 6), ("arc", -90, 30, 1),
                   ("straight", 90, 0), ("arc", -90, 25, 0), ("straight", 120, 4), ("arc", 90, 35, 0),
                   ("straight", 80, 0), ("arc", 90, 60, -2), ("straight", 120, -6), ("arc", -90, 30, 0),
                   ("straight", 70, 0), ("arc", -90, 40, 2), ("straight", 120, 6), ("arc", 90, 30, 0),
                   ("straight", 80, 0)],
        "ramps": [{"start": 240, "length": 10, "height": 1.0, "gap": 5}, {"start": 1180, "length": 10, "height": 1.0, "gap": 5}],
        "checkpoints": [100, 190, 280, 370, 460, 550, 640, 730, 820, 910, 1000, 1090, 1180, 1270, 1360],
        "gates": [("ins_enemy1", 200), ("ins_enemy", 350), ("ins_enemy1", 500), ("ins_enemy", 650), ("ins_enemy1", 820),
                  ("ins_enemy", 1000), ("ins_enemy1", 1150), ("ins_enemy1", 1250)],
        "parked": [(280, 3, "@EnemyCar2"), (560, -3, "@EnemyCar2", "respawns"), (900, 3, "@EnemyCar2", "ambush"),
                   (1100, -3, "@EnemyCar2", "respawns")],
        "gate_template": "@EnemyCar2",
        "fail_gate": True,
        "kills": 10, "countdown": 160, "goal": "Finish, not the red gate, or destroy 10 enemies",
        "props": "start",
        "enemy_hp": 4.0, "enemy_range": 55, "enemy_fire": 0.35,
    },
]


def turtle(start, heading, pieces, step=10.0):
    """Control points along straights and arcs from `start` (x, y, z) facing `heading` degrees."""
    x, y, z = start
    points = []
    h = math.radians(heading)
    for piece in pieces:
        if piece[0] == "straight":
            _, length, climb = piece
            n = max(1, int(math.ceil(length / 40.0)))
            for i in range(n):
                x += math.sin(h) * length / n
                z += math.cos(h) * length / n
                y += climb / n
                points.append((x, y, z))
        else:
            _, degrees, radius, climb = piece
            arc = math.radians(abs(degrees)) * radius
            n = max(2, int(math.ceil(abs(degrees) / 20.0)))
            turn = math.radians(degrees) / n
            chord = 2 * radius * math.sin(abs(turn) / 2)
            for i in range(n):
                h += turn / 2
                x += math.sin(h) * chord
                z += math.cos(h) * chord
                h += turn / 2
                y += climb / n
                points.append((x, y, z))
    return points, math.degrees(h)


def rounded(v):
    return [round(c, 2) for c in v]


def road_points(level):
    ox, oz = level["origin"]
    if "fixed_points" in level:
        fixed = level["fixed_points"]
        pts = [dict(position=rounded(p[:3]), **({"bank": p[3]} if len(p) > 3 else {})) for p in fixed]
        last, before = fixed[-1], fixed[-2]
        heading = math.degrees(math.atan2(last[0] - before[0], last[2] - before[2]))
        more, _ = turtle(last[:3], heading, level["pieces"])
    else:
        start = (ox, 0.05, oz - 25)
        pts = [{"position": rounded(start)}]
        more, _ = turtle(start, 0, level["pieces"])
    pts += [{"position": rounded(p)} for p in more]
    for p in pts:
        p["width"] = ROAD_WIDTH
    return pts


# ---- a Python copy of the road's centre line, for placing and checking (the game's own curve,
# a centripetal Catmull-Rom, is what counts; this is near enough to keep things apart) ----

def catmull(points, samples=8):
    ps = [points[0]] + points + [points[-1]]
    out = []
    for i in range(1, len(ps) - 2):
        p0, p1, p2, p3 = ps[i - 1], ps[i], ps[i + 1], ps[i + 2]
        for s in range(samples):
            t = s / samples
            out.append(tuple(0.5 * ((2 * p1[k]) + (-p0[k] + p2[k]) * t + (2 * p0[k] - 5 * p1[k] + 4 * p2[k] - p3[k]) * t * t
                                    + (-p0[k] + 3 * p1[k] - 3 * p2[k] + p3[k]) * t ** 3) for k in range(3)))
    out.append(points[-1])
    return out


class Line:
    def __init__(self, control):
        self.pts = catmull([tuple(p["position"]) for p in control])
        self.dist = [0.0]
        for a, b in zip(self.pts, self.pts[1:]):
            self.dist.append(self.dist[-1] + math.dist(a, b))

    def length(self):
        return self.dist[-1]

    def at(self, d):
        """Point and heading (degrees, 0 = +z) at distance d."""
        for i in range(1, len(self.dist)):
            if self.dist[i] >= d:
                a, b = self.pts[i - 1], self.pts[i]
                t = (d - self.dist[i - 1]) / max(self.dist[i] - self.dist[i - 1], 1e-9)
                p = tuple(a[k] + (b[k] - a[k]) * t for k in range(3))
                return p, math.degrees(math.atan2(b[0] - a[0], b[2] - a[2]))
        a, b = self.pts[-2], self.pts[-1]
        return b, math.degrees(math.atan2(b[0] - a[0], b[2] - a[2]))

    def nearest_along(self, x, z):
        i = min(range(len(self.pts)), key=lambda k: math.hypot(self.pts[k][0] - x, self.pts[k][2] - z))
        return self.dist[i]

    def ground_distance(self, x, z):
        return min(math.hypot(p[0] - x, p[2] - z) for p in self.pts)


placement = functools.partial(road_placement.placement, decimals=2)


def enemy(name, template, road_id, distance, level, offset=0.0, mover=None, extra=None):
    """An enemy car standing on the road, facing back down it towards the player."""
    o = {"instance": template, "name": name, "components": [placement(road_id, distance, offset, 0.5, 180)]}
    hp = {"@EnemyCar1": 5, "@EnemyCar2": 8, "@EnemyCar3": 5}[template]
    o["components"].append({"type": "DamageManager", "fields": {"HP": int(round(hp * level["enemy_hp"]))}})
    if mover is None:
        o["components"].append({"type": "move_navmesh", "remove": True})
    if extra:
        o["components"] += extra
    return o


def guard(k, template, road_id, d, offset, level, role):
    """A parked enemy; one that respawns comes back once after each kill while the target is
    more than one kill away; an ambusher waits beside the road and pulls out onto it when the
    level starts."""
    name = f"Guard{k}"
    extra = []
    out = []
    if role == "respawns":
        extra.append({"type": "institaed_object", "fields": {"respwan_obj": template}})
    if role == "ambush":
        goal = f"l{road_id[4:]}_ambush{k}"
        out.append({"id": goal, "name": f"AmbushPoint{k}", "components": [placement(road_id, d - 30, -offset, 0)]})
        extra.append({"type": "move_navmesh1", "fields": {"goal": f"#{goal}"}})
        o = enemy(name, template, road_id, d, level, offset * 2.5, None, extra)
        # Parked off the road on the verge's far side it would be stuck; it starts at the edge.
        o["components"][0]["fields"]["offset"] = offset
        o["components"] = [c for c in o["components"] if c["type"] != "move_navmesh" or not c.get("remove")] 
        o["components"].append({"type": "move_navmesh", "remove": True})
        out.append(o)
        return out
    out.append(enemy(name, template, road_id, d, level, offset, None, extra))
    return out


def start_props(road_id):
    """A flare that burns for a second as the level opens, a turning sign at the start and an
    invisible marker for the companion's line."""
    return [
        {"name": "StartFlare", "components": [placement(road_id, 30, 7, 3),
                                              {"type": "Light", "fields": {"intensity": 2, "color": [1, 0.5, 0.2], "range": 14}},
                                              {"type": "object_off"}]},
        {"name": "StartSign", "components": [placement(road_id, 40, -9, 2.5), {"type": "camrotate"}],
         "children": [{"name": "Board", "transform": {"scale": [3, 1.2, 0.2]},
                       "components": [{"type": "MeshRenderer", "fields": {"shape": "box", "material": "Danger"}}]}]},
        {"name": "CompanionMark", "components": [placement(road_id, 50, 0, 0.1), {"type": "Waypoint"},
                                                 {"type": "MeshRenderer", "fields": {"shape": "box", "material": "Glass"}}],
         "transform": {"scale": [0.5, 0.1, 0.5]}},
    ]


def trigger_box(size):
    return {"type": "BoxCollider", "fields": {"is_trigger": True, "size": size}}


def gate(kind, index, road_id, distance, level):
    """A spawn gate the player drives through; its enemy appears GATE_AHEAD metres up the road."""
    name = f"EnemyGate{index}"
    if kind == "ins_enemy":
        # The gate object is the spawn point and faces the player; its trigger box lies
        # GATE_AHEAD metres behind it, across the road where the player passes.
        return {"name": name, "components": [placement(road_id, distance + GATE_AHEAD, 0, 0.5, 180),
                                              {"type": "BoxCollider", "fields": {"is_trigger": True, "size": [ROAD_WIDTH + 2, 4, 3],
                                                                                 "center": [0, 1, GATE_AHEAD]}},
                                              {"type": "ins_enemy"}]}
    return {"name": name, "components": [placement(road_id, distance, 0, 1), trigger_box([ROAD_WIDTH + 2, 4, 3]),
                                          {"type": "ins_enemy1", "fields": {"Enemy_Genrator": level["gate_template"]}}],
            "children": [{"name": "SpawnPoint", "components": [placement(road_id, distance + GATE_AHEAD, 0, 0.5, 180)]}]}


def checkpoint_objects(n, road_id, distances):
    out = []
    for k, d in enumerate(distances):
        last = k == len(distances) - 1
        o = {"id": f"l{n}_cp{k+1}", "name": f"Checkpoint{k+1}", "active": k == 0,
             "instance": "@FinishCheckpoint" if last else "@Checkpoint",
             # The trigger spans the road and its verges, so a car at the edge still passes it.
             "components": [placement(road_id, d, 0, CHECKPOINT_HEIGHT), {"type": "BoxCollider", "fields": {"size": [ROAD_WIDTH + 3, 3, 2]}},
                            {"type": "checkpoint", "fields": {} if last else {"NextCheckPoint": f"#l{n}_cp{k+2}"}}],
             "children": [{"name": "Arch", "transform": {"position": [0, -2, 0], "scale": [(ROAD_WIDTH + 1) / 11.8, 1, 1]}}]}
        if last:
            o["children"].append({"name": "FinishLine", "transform": {"position": [0, -1.95, 0], "scale": [ROAD_WIDTH / 8.0, 1, 1]}})
        out.append(o)
    return out


def find(objects, pred):
    for o in objects:
        if pred(o):
            return o
        r = find(o.get("children", []), pred)
        if r:
            return r
    return None


def by_name(objects, name):
    return find(objects, lambda o: o.get("name") == name)


def by_id(objects, oid):
    return find(objects, lambda o: o.get("id") == oid)


def fields_of(objects, type_name):
    o = find(objects, lambda o: any(c["type"] == type_name for c in o.get("components", [])))
    return next(c for c in o["components"] if c["type"] == type_name).setdefault("fields", {})


# Level 1's walled field keeps its hand-placed enemies and props (its scenarios know them).
FIELD_OF_LEVEL1 = {"CarPos", "Enemy1", "Enemy2", "Enemy3", "TrainWagon", "Drum", "WoodCrate", "Pickup", "WarningBeacon"}


def level_objects(n, level, line, road_id, kept):
    """The children of LevelN: what the level holds beyond its road."""
    children = list(kept)
    # Gate enemies drive back towards the start, where CarPos stands, so they meet the player
    # head on and pass, guns turned, down the other side of the road.
    if not any(c.get("name") == "CarPos" for c in children):
        children.insert(0, {"name": "CarPos", "tag": "CarPos", "components": [placement(road_id, 12)]})
    for k, (kind, d) in enumerate(level.get("gates", [])):
        children.append(gate(kind, k + 1, road_id, d, level))
    for k, (d, offset, template, *role) in enumerate(level.get("parked", [])):
        children += guard(k + 1, template, road_id, d, offset, level, role[0] if role else None)
    if level.get("fail_gate"):
        # Behind the start: turning back the wrong way ends the level.
        children.append({"name": "FailTrigger", "instance": "@FailGate", "components": [placement(road_id, 5, 0, CHECKPOINT_HEIGHT),
                         {"type": "BoxCollider", "fields": {"size": [ROAD_WIDTH + 3, 3, 2]}}, {"type": "checkpoint1"}],
                         "children": [{"name": "Barrier", "transform": {"position": [0, -1.5, 0], "scale": [ROAD_WIDTH + 1, 1, 0.4]}}]})
    if level.get("props") == "start":
        children += start_props(road_id)
    children += checkpoint_objects(n, road_id, level["checkpoints"])
    return children


def counted_enemies(level, kept):
    return sum(1 for c in kept if c.get("instance", "").startswith("@EnemyCar")) + len(level.get("gates", [])) + len(level.get("parked", []))


def make():
    scene = json.load(open(args.scene))
    objs = scene["objects"]
    roads_folder = by_name(objs, "LevelDressing")["children"][0]
    bounds_folder = by_name(objs, "LevelDressing")["children"][1]
    lines = []
    kill_targets, minutes, seconds, goals, minimap_roads = [], [], [], [], []
    for i, level in enumerate(LEVELS):
        n = i + 1
        road_id = f"road{n}"
        pts = road_points(level)
        line = Line(pts)
        lines.append(line)
        road = {"points": pts}
        for key in ("ramps", "barrier_gaps"):
            if key in level:
                road[key] = level[key]
        roads_folder["children"][i] = {"id": road_id, "name": f"Road{n}", "components": [{"type": "Road", "fields": road}]}
        minimap_roads.append(f"#{road_id}")
        # Every road runs straight north for its first 60 m, so the start point 25 m along it
        # is plain data (the mode scenes copy the start points without their roads).
        start = by_id(objs, f"start{n}")
        start.pop("components", None)
        start_point, heading = line.at(25)
        assert abs(heading) < 0.5, f"level {n}: the road does not run north at the start"
        start["transform"] = {"position": [round(start_point[0], 2), round(start_point[1] + 0.45, 2), round(start_point[2], 2)],
                              "rotation_euler": [0, 0, 0]}
        level_obj = by_id(objs, f"level{n}")
        kept = [c for c in level_obj["children"] if c.get("name") in FIELD_OF_LEVEL1] if n == 1 else []
        level_obj["children"] = level_objects(n, level, line, road_id, kept)
        length = line.length()
        if n == 1:
            end_wall = by_name(bounds_folder["children"][0]["children"], "RoadEnd")
            end_wall["components"][0]["fields"]["distance"] = round(length - 2, 1)
            field = bounds_folder["children"][0]["children"]
            if not by_name(field, "FieldGround"):
                field.append({"name": "FieldGround", "transform": {"position": [0, -0.5, 55], "scale": [28, 1, 170]},
                              "components": [{"type": "BoxCollider", "fields": {"walkable": True}}]})
        else:
            bounds_folder["children"][i] = {"name": f"Level{n}", "children": [
                {"instance": "@Wall", "name": "Back", "transform": {"scale": [0.8, 1.4, ROAD_WIDTH + 1]},
                 "components": [placement(road_id, 1, 0, 0.7, 90)]},
                {"instance": "@Wall", "name": "RoadEnd", "transform": {"scale": [0.8, 1.4, ROAD_WIDTH + 1]},
                 "components": [placement(road_id, length - 2, 0, 0.7, 90)]}]}
        kill_targets.append(level["kills"])
        minutes.append(level["countdown"] // 60)
        seconds.append(level["countdown"] % 60)
        goals.append(level["goal"])
        enemies = counted_enemies(level, kept)
        if level["kills"] > enemies - 2:
            sys.exit(f"level {n}: kill target {level['kills']} leaves fewer than 2 of its {enemies} enemies spare")
    for a in range(len(lines)):
        for b in range(a + 1, len(lines)):
            gap = min(lines[b].ground_distance(p[0], p[2]) for p in lines[a].pts[::4])
            if gap < ROAD_CLEARANCE:
                sys.exit(f"roads {a+1} and {b+1} come within {gap:.0f} m of each other")
    fields_of(objs, "gp_manager")["Enemies_Lenght"] = kill_targets
    timer = fields_of(objs, "leveltimer")
    timer["time_given_min"], timer["time_given_Sec"] = minutes, seconds
    fields_of(objs, "levelgoal")["goals"] = goals
    fields_of(objs, "minimapview")["roads"] = minimap_roads
    lay_scenery(objs, lines)
    return scene


def lay_scenery(objs, lines):
    xs = [p[0] for l in lines for p in l.pts]
    zs = [p[2] for l in lines for p in l.pts]
    x0, x1, z0, z1 = min(xs) - 150, max(xs) + 150, min(zs) - 150, max(zs) + 150
    centre = [round((x0 + x1) / 2), -0.5, round((z0 + z1) / 2)]
    size = [round(x1 - x0), 1, round(z1 - z0)]
    # The wide ground only catches what leaves a road; only level 1's walled field is driven on
    # (and baked into the navigation mesh), by a ground of its own.
    # It lies a little lower than the field's ground, so a wheel over the field meets that first.
    ground = by_id(objs, "ground")
    ground["transform"] = {"position": [centre[0], -0.56, centre[2]], "scale": size}
    ground["components"] = [{"type": "BoxCollider", "fields": {"walkable": False}}]
    envs = by_name(objs, "Environments")["children"]
    for env in envs:
        env["children"][1]["transform"] = {"position": [centre[0], -0.5, centre[2]], "scale": size}
        strip = env["children"][2]["children"][0]["instance"]
        template = json.load(open(f"assets/templates/{strip[1:]}.json"))
        houses = [c["transform"]["position"] for c in template["object"]["children"]]
        # Strips stand beside the roads wherever none of their buildings comes near one; each
        # level gets STRIPS_PER_LEVEL of them, spread along its road, so the scene holds as many
        # buildings as it did when its levels were short (every environment is loaded, and each
        # building costs scene load time).
        candidates = {n: [] for n in range(len(lines))}
        for gx in range(int(x0 / 40) * 40, int(x1), 40):
            for gz in range(int(z0 / 130) * 130, int(z1), 130):
                for flip in (False, True):
                    sx = -1 if flip else 1
                    spots = [(gx + sx * h[0], gz + sx * h[2]) for h in houses]
                    near = [[l.ground_distance(x, z) for x, z in spots] for l in lines]
                    closest = min(range(len(lines)), key=lambda n: min(near[n]))
                    if min(min(d) for d in near) >= SCENERY_CLEARANCE and min(near[closest]) <= SCENERY_CLEARANCE + 25:
                        along = lines[closest].nearest_along(gx, gz)
                        candidates[closest].append((along, gx, gz, flip))
                        break
        placed = []
        for n, found in candidates.items():
            length = lines[n].length()
            taken = []
            for k in range(STRIPS_PER_LEVEL):
                wanted = length * (k + 0.5) / STRIPS_PER_LEVEL
                free = [c for c in found if c not in taken]
                if not free:
                    break
                taken.append(min(free, key=lambda c: abs(c[0] - wanted)))
            for along, gx, gz, flip in sorted(taken):
                t = {"position": [gx, 0, gz]}
                if flip:
                    t["rotation_euler"] = [0, 180, 0]
                placed.append({"instance": strip, "transform": t})
        env["children"][2]["children"] = placed


def dumps(value, indent=0):
    """JSON with every value that fits on a line written on one, the rest one entry a line."""
    flat = json.dumps(value)
    if len(flat) + indent <= 110 or not isinstance(value, (dict, list)) or not value:
        return flat
    pad = " " * (indent + 1)
    if isinstance(value, dict):
        items = [f"{pad}{json.dumps(k)}: {dumps(v, indent + 1)}" for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + dumps(v, indent + 1) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


text = dumps(make()) + "\n"
if args.check:
    current = open(args.scene).read() if os.path.exists(args.scene) else ""
    if current != text:
        print(f"{args.scene} is stale: run python3 scripts/make_levels.py", file=sys.stderr)
        sys.exit(1)
    sys.exit(0)
with open(args.scene, "w") as out:
    out.write(text)
