# Writes assets/scenes/Mode2.json and Mode3.json from Mode1.json: the same level spine (controller,
# objectives, countdown, panels, buttons) over road levels with spawn gates, trees and weather.
# Run from the project root: python3 scripts/make_mode_scenes.py
import json, copy
base = json.load(open("assets/scenes/Mode1.json"))

def box(name, pos, scale, material, collider=None, **extra):
    o = {"name": name, "transform": {"position": pos, "scale": scale}, "components": []}
    if collider is not None: o["components"].append({"type": "BoxCollider", "fields": collider})
    if material: o["components"].append({"type": "MeshRenderer", "fields": {"shape": "box", "material": material}})
    o.update(extra)
    return o

def level(mode, i, x):
    lid = f"level{i}"
    ch = []
    ch.append({"name": "CarPos", "tag": "CarPos", "transform": {"position": [x, 0, 205]}})
    for k, z in enumerate([30, 70, 110, 150]):
        # The spawn point is 40 m up the road from the gate that the player drives through, so the
        # enemy appears ahead of the car instead of on top of it.
        ch.append({"name": f"EnemySpawn{k+1}", "transform": {"position": [x, 0.5, z + 40]},
                   "components": [{"type": "BoxCollider", "fields": {"is_trigger": True, "size": [14, 3, 2], "center": [0, 1, -40]}},
                                  {"type": "ins_enemy"}]})
    for k, z in enumerate([60, 130, 200]):
        last = k == 2
        cp = {"id": f"{lid}_cp{k+1}", "name": f"Checkpoint{k+1}", "active": k == 0,
              "transform": {"position": [x, 2, z], "scale": [14, 3, 2]},
              "components": [{"type": "BoxCollider", "fields": {"is_trigger": True}},
                             {"type": "checkpoint", "fields": {} if last else {"NextCheckPoint": f"#{lid}_cp{k+2}"}},
                             {"type": "MeshRenderer", "fields": {"shape": "box", "material": "Glass"}}]}
        ch.append(cp)
    # Guard rails at the road's end so a car that misses the last gate stays in the level.
    ch.append(box("EndWall", [x, 1, 222], [14, 2, 1], "Metal", {}))
    return {"id": lid, "name": f"Level{i}", "active": False, "children": ch}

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
            o["transform"] = {"position": [160, -0.52, 90], "scale": [600, 1, 400]}
            o["components"] = [{"type": "BoxCollider", "fields": {}},
                               {"type": "MeshRenderer", "fields": {"shape": "box", "material": "Ground"}}]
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
                objs.append(level(mode, i, x))
    # Trees and rocks beside the roads: hidden in the desert.
    scenery = {"name": "Scenery", "children": []}
    ids = []
    for i, x in enumerate(xs):
        for side in (-1, 1):
            for z in range(10, 220, 35):
                tid = f"tree_{i}_{'l' if side < 0 else 'r'}_{z}"
                ids.append("#" + tid)
                scenery["children"].append({"id": tid, "name": f"Tree{i}{'L' if side < 0 else 'R'}{z}",
                    "transform": {"position": [x + side * 12, 0, z], "scale": [1.5, 1.5, 1.5]},
                    "components": [{"type": "MeshRenderer", "fields": {"shape": "cylinder",
                        "model": "tree_pine" if (z // 35) % 2 else "tree_round", "material": "PaintGreen"}}]})
    objs.append(scenery)
    # The roads: walkable, so cars on them are on the road, and always active, so the navigation
    # mesh that is baked when the scene loads covers every level's road.
    objs.append({"name": "Roads", "children": [
        dict(box(f"Road{i+1}", [x, -0.5, 95], [14, 1, 250], "Platform" if mode == 2 else "Default", {"walkable": True}),
             id=f"road{i+1}")
        for i, x in enumerate(xs)]})
    def weather(name, oid, style, color, size, gravity, speed):
        return {"id": oid, "name": name, "active": False, "transform": {"position": [0, 12, 0]},
                "components": [{"type": "ParticleSystem", "fields": {
                    "style": style, "looping": True, "play_on_awake": True, "prewarm": True, "around_camera": True,
                    "emission_rate": 600, "start_lifetime": 2.5, "max_particles": 1800, "shape_size": [50, 2, 50],
                    "start_color": color, "end_color": color, "start_size": size, "end_size": size,
                    "start_speed": speed, "spread": 5, "gravity": gravity, "seed": 7}}]}
    objs.append(weather("Rain", "rain", "rain", [0.7, 0.75, 0.9, 0.8], 0.06, 9.81, 0))
    w = {"name": "Weather", "components": []}
    if mode == 2:
        w["components"].append({"type": "mmode2", "fields": {"ground_tx": "#ground:MeshRenderer", "desert_materail": "Desert",
                                                           "rain_ob": "#rain", "off_objs": ids}})
    else:
        objs.append(weather("Snow", "snow", "snow", [1, 1, 1, 0.9], 0.15, 0.6, 0))
        w["components"].append({"type": "mmode3", "fields": {"ground_tx": "#ground:MeshRenderer", "desert_materail": "Desert",
                                                           "rain_ob": "#rain", "Snow_ob": "#snow", "off_objs": ids}})
    objs.append(w)
    s["objects"] = objs
    return s

for mode in (2, 3):
    s = make(mode)
    json.dump(s, open(f"assets/scenes/Mode{mode}.json", "w"), indent=2)
    open(f"assets/scenes/Mode{mode}.json", "a").write("\n")
