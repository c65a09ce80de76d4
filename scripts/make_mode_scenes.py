# Writes assets/scenes/Mode2.json and Mode3.json from Mode1.json: the same level spine (controller,
# objectives, countdown, panels, buttons) over longer road levels: the road pieces, walls, arches and
# finish line of Mode1's levels, its environments' grounds and scenery strips laid along them, spawn
# gates, tree rows and weather.
# Run from the project root: python3 scripts/make_mode_scenes.py
#   python3 scripts/make_mode_scenes.py --check    exit 1 when a shipped scene is stale
import json, copy, sys
base = json.load(open("assets/scenes/Mode1.json"))

# Every level runs north from its start at z 0: spawn gates at z 30..150, checkpoints at z 60, 130
# and the finish at 200, the companion's goal at 205. The walls close it BACK_Z behind the start and
# FRONT_Z ahead; their inner faces stand WALL_HALF_SPAN either side of the centre line, as Mode1's.
# Between the road's edge and a wall lies the environment's ground, off the road: a car left there
# is put back at its respawn point.
ROAD_HALF_WIDTH = 7       # the walkable road: room for the companion and two enemies abreast
WALL_HALF_SPAN = 13.6
BACK_Z, FRONT_Z = -24, 234
# Every level's dressing is drawn whichever level runs, and a software rasteriser pays for each
# piece: the road_straight model is stretched to 40 m pieces and the scenery is one strip a side.
ROAD_PIECE = 40
ROAD_PIECES_Z = range(10, 211, ROAD_PIECE)  # piece centres: the road runs from z -10 to 230
ROAD_MODEL_HALF_WIDTH, ROAD_MODEL_LENGTH = 4.4, 20
ARCH_HALF_WIDTH, FINISH_LINE_HALF_WIDTH = 5.9, 4.0
STRIP_Z = 115             # a scenery strip (about 150 m long) covers z 41..189
TREE_X = 15.6             # the tree rows stand just outside the walls

def level(i, x):
    lid = f"level{i}"
    # Gates span wall to wall, so a car cutting across the verge still passes them.
    gate_width = 2 * WALL_HALF_SPAN
    ch = []
    ch.append({"name": "CarPos", "tag": "CarPos", "transform": {"position": [x, 0, 205]}})
    for k, z in enumerate([30, 70, 110, 150]):
        # The spawn point is 40 m up the road from the gate that the player drives through, so the
        # enemy appears ahead of the car instead of on top of it.
        ch.append({"name": f"EnemySpawn{k+1}", "transform": {"position": [x, 0.5, z + 40]},
                   "components": [{"type": "BoxCollider", "fields": {"is_trigger": True, "size": [gate_width, 3, 2], "center": [0, 1, -40]}},
                                  {"type": "ins_enemy"}]})
    # The arch's posts and the finish line are widened to stand at the road's edges.
    arch = {"name": "Arch", "transform": {"scale": [(ROAD_HALF_WIDTH + 0.6) / ARCH_HALF_WIDTH, 1, 1]}}
    finish = {"name": "FinishLine", "transform": {"scale": [ROAD_HALF_WIDTH / FINISH_LINE_HALF_WIDTH, 1, 1]}}
    for k, z in enumerate([60, 130, 200]):
        last = k == 2
        ch.append({"id": f"{lid}_cp{k+1}", "name": f"Checkpoint{k+1}", "active": k == 0,
                   "instance": "@FinishCheckpoint" if last else "@Checkpoint",
                   "transform": {"position": [x, 2, z]},
                   "components": [{"type": "BoxCollider", "fields": {"size": [gate_width, 3, 2]}},
                                  {"type": "checkpoint", "fields": {} if last else {"NextCheckPoint": f"#{lid}_cp{k+2}"}}],
                   "children": [arch, finish] if last else [arch]})
    return {"id": lid, "name": f"Level{i}", "active": False, "children": ch}

def road(i, x):
    # The minimap draws a level's road through the positions of this object's children, in order.
    widen = ROAD_HALF_WIDTH / ROAD_MODEL_HALF_WIDTH
    return {"id": f"road{i}", "name": f"Road{i}",
            "children": [{"instance": "@RoadStraight", "transform": {"position": [x, 0, z], "scale": [widen, 1, ROAD_PIECE / ROAD_MODEL_LENGTH]}}
                         for z in ROAD_PIECES_Z]}

def bounds(i, x):
    length = FRONT_Z - BACK_Z
    mid = (FRONT_Z + BACK_Z) / 2
    across = {"rotation_euler": [0, 90, 0], "scale": [0.8, 1.4, 2 * WALL_HALF_SPAN + 1.6]}
    return {"name": f"Level{i}Bounds", "children": [
        # Under the road's pieces: walkable, so a car on it counts as on the road and the navigation
        # mesh baked at load covers it.
        {"name": "RoadBed", "transform": {"position": [x, -0.5, mid], "scale": [2 * ROAD_HALF_WIDTH, 1, length]},
         "components": [{"type": "BoxCollider", "fields": {"walkable": True}}]},
        {"instance": "@Wall", "name": "Left", "transform": {"position": [x - WALL_HALF_SPAN - 0.4, 0.7, mid], "scale": [0.8, 1.4, length + 0.8]}},
        {"instance": "@Wall", "name": "Right", "transform": {"position": [x + WALL_HALF_SPAN + 0.4, 0.7, mid], "scale": [0.8, 1.4, length + 0.8]}},
        {"instance": "@Wall", "name": "Back", "transform": dict(position=[x, 0.7, BACK_Z - 0.4], **across)},
        {"instance": "@Wall", "name": "Front", "transform": dict(position=[x, 0.7, FRONT_Z + 0.4], **across)},
    ]}

def dress_environment(env, xs):
    """Lays an environment of Mode1 (its ground and scenery strip) along the longer road levels."""
    ground, scenery = env["children"][1], env["children"][2]
    ground["id"] = f"{env['id']}_ground"
    ground["transform"] = {"position": [160, -0.5, 100], "scale": [700, 1, 500]}
    strip = scenery["children"][0]["instance"]
    scenery["children"] = [
        {"instance": strip, "transform": {"position": [x + side * 16, 0, STRIP_Z], **({"rotation_euler": [0, 180, 0]} if side < 0 else {})}}
        for x in xs for side in (1, -1)]
    return ground["id"]

def make(mode):
    s = copy.deepcopy(base)
    s["scene"] = f"Mode{mode}"
    xs = [0, 80, 160, 240, 320]
    objs = []
    for o in s["objects"]:
        oid = o.get("id", "")
        # Mode 1's levels and their dressing give way to the road levels below.
        if oid.startswith("level"):
            continue
        if oid == "ground":
            # A hair below the environments' grounds, which cover it unless the desert hides them.
            o["transform"] = {"position": [160, -0.55, 100], "scale": [700, 1, 500]}
            o["components"] = [{"type": "BoxCollider", "fields": {}},
                               {"type": "MeshRenderer", "fields": {"shape": "box", "material": "Ground"}}]
        if o.get("name") == "Environments":
            env_grounds = ["#" + dress_environment(env, xs) for env in o["children"]]
        if o.get("name") == "StartPoints":
            for st, x in zip(o["children"], xs):
                st["transform"] = {"position": [x, 0.5, 0], "rotation_euler": [0, 0, 0]}
        if oid == "controller":
            f = o["components"][0]["fields"]
            f["Enemy_AI"] = ["@EnemyCar1", "@EnemyCar2", "@EnemyCar3"]
            f["Companion_Ai"] = ["@CompanionCar1", "@CompanionCar2", "@CompanionCar3"]
        objs.append(o)
        if oid == "ground":
            for i, x in enumerate(xs, start=1):
                objs.append(level(i, x))
    # Trees beside the walls: the desert hides them, and the environment's own ground so that the
    # desert ground shows.
    scenery = {"name": "Scenery", "children": []}
    ids = []
    for i, x in enumerate(xs):
        for side in (-1, 1):
            for z in range(10, 220, 35):
                tid = f"tree_{i}_{'l' if side < 0 else 'r'}_{z}"
                ids.append("#" + tid)
                scenery["children"].append({"id": tid, "name": f"Tree{i}{'L' if side < 0 else 'R'}{z}",
                    "transform": {"position": [x + side * TREE_X, 0, z], "scale": [1.3, 1.3, 1.3]},
                    "components": [{"type": "MeshRenderer", "fields": {"shape": "cylinder",
                        "model": "tree_pine" if (z // 35) % 2 else "tree_round", "material": "PaintGreen"}}]})
    objs.append(scenery)
    ids += env_grounds
    # Roads and walls stay active whichever level runs, so the navigation mesh that is baked when
    # the scene loads covers every level.
    objs.append({"name": "Roads", "children": [road(i, x) for i, x in enumerate(xs, start=1)]})
    objs.append({"name": "Bounds", "children": [bounds(i, x) for i, x in enumerate(xs, start=1)]})
    # The weather objects are the effect templates (particles around the camera and the
    # atmosphere that greys the sky), off until the menu's weather choice switches one on.
    def weather(name, oid, template):
        return {"instance": "@" + template, "id": oid, "name": name, "active": False}
    objs.append(weather("Rain", "rain", "FxRain"))
    w = {"name": "Weather", "components": []}
    if mode == 2:
        w["components"].append({"type": "mmode2", "fields": {"ground_tx": "#ground:MeshRenderer", "desert_materail": "Desert",
                                                           "rain_ob": "#rain", "off_objs": ids}})
    else:
        objs.append(weather("Snow", "snow", "FxSnow"))
        w["components"].append({"type": "mmode3", "fields": {"ground_tx": "#ground:MeshRenderer", "desert_materail": "Desert",
                                                           "rain_ob": "#rain", "Snow_ob": "#snow", "off_objs": ids}})
    objs.append(w)
    s["objects"] = objs
    return s

check = "--check" in sys.argv[1:]
stale = []
for mode in (2, 3):
    path = f"assets/scenes/Mode{mode}.json"
    text = json.dumps(make(mode), indent=2) + "\n"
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
