# Writes assets/scenes/Benchmark.json: the heavy level that the benchmark mode measures. It keeps the
# level spine of Mode1 (controller, objectives, countdown, panels, buttons) and puts one checkpoint
# level on a long road beside a field of AI cars that drive to the far end under rows of turrets, with
# piles of crates and drums, flashing beacons and rain.
#
# Every car and turret is a placement of a shipped template; what the game does not have yet (a
# template or a behaviour) is left out, so the scene always loads. Run it from the project root after
# the templates change:
#   python3 scripts/make_benchmark_scene.py                 the shipped scene
#   python3 scripts/make_benchmark_scene.py --check         exit 1 when the shipped scene is stale
#   python3 scripts/make_benchmark_scene.py --cars 0 --turrets 0 --out FILE
#                                                           a variant without them (for per-unit costs)
import argparse, copy, glob, json, os, re, sys

parser = argparse.ArgumentParser()
parser.add_argument("--cars", type=int, default=60)
parser.add_argument("--turrets", type=int, default=32)
parser.add_argument("--bodies", type=int, default=520)
parser.add_argument("--out", default="assets/scenes/Benchmark.json")
parser.add_argument("--check", action="store_true")
args = parser.parse_args()

templates = {os.path.basename(p)[:-5] for p in glob.glob("assets/templates/*.json")}
types = set()
for path in glob.glob("src/**/*.cpp", recursive=True):
    types.update(re.findall(r"ENG_TYPE\((\w+)", open(path, encoding="utf-8").read()))
    types.update(re.findall(r"TypeBuilder<(\w+)>", open(path, encoding="utf-8").read()))

# The spine comes from a frozen copy of Mode1 as it stood when the speed targets were set, so
# redesigning Mode1's levels, scenery or HUD never changes the work the benchmark measures.
base = json.load(open("scripts/frozen/benchmark_base_Mode1.json"))
ROAD_X, FIELD_X0, FIELD_X1, LENGTH = 0, 40, 100, 420

def at(x, y, z):
    return [round(x, 3), round(y, 3), round(z, 3)]

def box(name, pos, scale, material, collider=None, **extra):
    o = {"name": name, "transform": {"position": pos, "scale": scale}, "components": []}
    if collider is not None:
        o["components"].append({"type": "BoxCollider", "fields": collider})
    if material:
        o["components"].append({"type": "MeshRenderer", "fields": {"shape": "box", "material": material}})
    o.update(extra)
    return o

def level():
    # Five gates up the road; the player's car starts at the road's near end.
    gates = [60, 140, 220, 300, 380]
    children = []
    for k, z in enumerate(gates):
        last = k == len(gates) - 1
        gate = "FinishCheckpoint" if last else "Checkpoint"
        if gate in templates:
            children.append({"id": f"bench_cp{k+1}", "name": f"Checkpoint{k+1}", "active": k == 0, "instance": f"@{gate}",
                             "transform": {"position": at(ROAD_X, 2, z)},
                             "components": [{"type": "checkpoint", "fields": {} if last else {"NextCheckPoint": f"#bench_cp{k+2}"}}]})
            continue
        children.append({"id": f"bench_cp{k+1}", "name": f"Checkpoint{k+1}", "active": k == 0,
                         "transform": {"position": at(ROAD_X, 2, z), "scale": [14, 3, 2]},
                         "components": [{"type": "BoxCollider", "fields": {"is_trigger": True}},
                                        {"type": "checkpoint", "fields": {} if last else {"NextCheckPoint": f"#bench_cp{k+2}"}},
                                        {"type": "MeshRenderer", "fields": {"shape": "box", "material": "Glass"}}]})
    return {"id": "bench_level", "name": "Level1", "active": False, "children": children}

def cars(count):
    # A grid at the field's near end; all of them drive to the goal at its far end, so they cross
    # the turrets' rows for the whole run.
    placed = []
    # The game's own enemy cars (their guns included), whichever of them the game ships.
    names = [t for t in ("EnemyCar1", "EnemyCar2") if t in templates] or [t for t in ("AiCar",) if t in templates]
    if not names:
        return placed
    per_row = 10
    for i in range(count):
        row, col = divmod(i, per_row)
        x = FIELD_X0 + 3 + col * (FIELD_X1 - FIELD_X0 - 6) / (per_row - 1)
        car = {"instance": f"@{names[i % len(names)]}", "name": f"Car{i+1:02d}", "tag": "Enemy",
               "transform": {"position": at(x, 0.6, 6 + row * 8)}}
        if "DamageManager" in types:
            # The turrets hit them for the whole run; none may die, or the load would thin out.
            car["components"] = [{"type": "DamageManager", "fields": {"HP": 100000000}}]
        placed.append(car)
    return placed

def turrets(count):
    placed = []
    if "CarTurret" not in templates:
        return placed
    per_side = (count + 1) // 2
    for i in range(count):
        side, k = divmod(i, per_side)
        x = FIELD_X0 - 8 if side == 0 else FIELD_X1 + 8
        z = 20 + k * (LENGTH - 40) / max(1, per_side - 1)
        placed.append({"name": f"TurretPost{i+1:02d}", "transform": {"position": at(x, 0, z)},
                       "children": [box("Post", at(0, 1, 0), [0.8, 2, 0.8], "Metal", {}),
                                    {"instance": "@CarTurret", "transform": {"position": at(0, 2.4, 0),
                                                                            "rotation_euler": [0, 90 if side == 0 else -90, 0]},
                                     "components": [{"type": "ShootController",
                                                     "fields": {"rang": 45, "shootAngle": 180}}]}]})
    return placed

def bodies(count):
    # Stacks of crates and drums along the field's edges, clear of the turrets' line of fire,
    # each box standing on the one below: placed at rest, they sleep until the game disturbs them.
    placed = []
    per_stack, stacks = 4, (count + 3) // 4
    for s in range(stacks):
        side = s % 2
        k = s // 2
        x = (FIELD_X0 - 3 if side == 0 else FIELD_X1 + 3) + (k % 3 - 1) * 1.3
        z = 12 + (k // 3) * (LENGTH - 30) / max(1, (stacks // 2) // 3)
        for level_ in range(per_stack):
            i = s * per_stack + level_
            if i >= count:
                break
            drum = i % 3 == 2
            placed.append({"name": f"{'Drum' if drum else 'Crate'}{i+1:03d}", "tag": "Drum" if drum else "Wood",
                           "transform": {"position": at(x, 0.5 + level_ * 1.0, z)},
                           "components": [{"type": "Rigidbody", "fields": {"mass": 40 if drum else 25, "starts_asleep": True}},
                                          {"type": "BoxCollider", "fields": {"size": [0.9, 1, 0.9] if drum else [1, 1, 1]}},
                                          {"type": "MeshRenderer", "fields": {"shape": "box", "model": "drum" if drum else "crate",
                                                                              "material": "Metal" if drum else "Wood"}}]
                                          # Struck by stray shots, never destroyed: the load stays.
                                          + ([{"type": "DamageManager", "fields": {"HP": 100000000}}] if "DamageManager" in types else [])})
    return placed

def beacons():
    placed = []
    lighting = "Lighting" in types
    for k in range(16):
        side = -1 if k % 2 == 0 else 1
        z = 30 + (k // 2) * 50
        comps = [{"type": "Light", "fields": {"kind": "point", "intensity": 1.5, "color": [1, 0.45, 0.1, 1], "range": 12}}]
        if lighting:
            comps.append({"type": "Lighting", "fields": {"flashingFlg": True, "lighting": 4, "minLight": 0.2, "maxLight": 2}})
        pole = ({"instance": "@LampPost", "name": "Pole"} if "LampPost" in templates
                else box("Pole", at(0, 1.5, 0), [0.3, 3, 0.3], "Metal", {}))
        placed.append({"name": f"Beacon{k+1:02d}", "transform": {"position": at(ROAD_X + side * 7, 0, z)},
                       "children": [pole,
                                    {"name": "Lamp", "transform": {"position": at(0, 3.3, 0)}, "components": comps}]})
    return placed

def make():
    s = copy.deepcopy(base)
    s["scene"] = "Benchmark"
    objects = []
    for o in s["objects"]:
        oid = o.get("id", "")
        if oid.startswith("level") or o.get("name", "").startswith("Level"):
            continue
        if oid == "controller":
            f = o["components"][0]["fields"]
            f["Levels"] = ["#bench_level"]
            f["player_positions"] = ["#start1"]
        if oid == "kills":
            # A checkpoint level: the turrets' hits never finish it.
            o["components"][0]["fields"]["Enemies_Lenght"] = [100000]
        if o.get("name") == "StartPoints":
            o["children"] = [{"id": "start1", "name": "Start1", "transform": {"position": at(ROAD_X, 0.5, 0), "rotation_euler": [0, 0, 0]}}]
        if oid == "ground":
            o["transform"] = {"position": at(55, -0.5, LENGTH / 2), "scale": [220, 1, LENGTH + 60]}
        objects.append(o)
        if oid == "ground":
            objects.append(level())
    for o in objects:
        patch_timer(o)
        patch_minimap(o)
    if "RoadStraight" in templates:
        objects.append({"id": "bench_road", "name": "Road", "children": [{"instance": "@RoadStraight", "transform": {"position": at(ROAD_X, -0.1, z)}}
                                                     for z in range(0, LENGTH + 1, 20)]})
    else:
        objects.append({"id": "bench_road", "name": "Road", "transform": {"position": at(ROAD_X, 0.01, LENGTH / 2), "scale": [8, 0.02, LENGTH + 20]},
                        "components": [{"type": "MeshRenderer", "fields": {"shape": "box", "material": "Platform"}}]})
    objects.append({"id": "car_goal", "name": "CarGoal", "tag": "CarPos",
                    "transform": {"position": at((FIELD_X0 + FIELD_X1) / 2, 0, LENGTH - 10)}})
    objects.append(box("EndWall", at(55, 1, LENGTH + 5), [220, 2, 1], "Metal", {}))
    objects.append({"name": "AiCars", "children": cars(args.cars)})
    objects.append({"name": "Turrets", "children": turrets(args.turrets)})
    objects.append({"name": "Bodies", "children": bodies(args.bodies)})
    objects.append({"name": "Beacons", "children": beacons()})
    if "FxRain" in templates:
        objects.append({"instance": "@FxRain", "name": "Rain"})
    s["objects"] = objects
    return s

def patch_minimap(o):
    # The minimap draws this level's one road.
    for c in o.get("components", []):
        if c["type"] == "minimapview":
            c["fields"]["roads"] = ["#bench_road"]
    for child in o.get("children", []):
        patch_minimap(child)

def patch_timer(o):
    # Time enough for a slow run: the measured level should end at its last gate, not on the clock.
    for c in o.get("components", []):
        if c["type"] == "levelgoal":
            c["fields"]["goals"] = ["Reach the finish"]
        if c["type"] == "leveltimer":
            c["fields"]["time_given_min"] = [6]
            c["fields"]["time_given_Sec"] = [0]
    for child in o.get("children", []):
        patch_timer(child)

text = json.dumps(make(), indent=1) + "\n"
if args.check:
    current = open(args.out).read() if os.path.exists(args.out) else ""
    if current != text:
        print(f"{args.out} is stale: run python3 scripts/make_benchmark_scene.py", file=sys.stderr)
        sys.exit(1)
    sys.exit(0)
with open(args.out, "w") as out:
    out.write(text)
