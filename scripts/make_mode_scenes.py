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

def name_environment_grounds(objs):
    """Each environment's ground is a picture only (the scene's Ground carries the collider): named,
    so that the desert can hide it and show the sand of the ground beneath."""
    refs = []
    for o in objs:
        if o.get("name") != "Environments":
            continue
        for env in o["children"]:
            for part in env.get("children", []):
                if part.get("name") == "Ground":
                    part["id"] = env["id"] + "_ground"
                    refs.append("#" + part["id"])
    return refs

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
    # mesh that is baked when the scene loads covers every level's road. Paved like the city
    # ground they lie in, so they show only where the desert has hidden that ground.
    objs.append({"name": "Roads", "children": [
        dict(box(f"Road{i+1}", [x, -0.5, 95], [14, 1, 250], "GroundCity", {"walkable": True}),
             id=f"road{i+1}")
        for i, x in enumerate(xs)]})
    # The weather objects are the effect templates (particles around the camera and the
    # atmosphere that greys the sky), off until the menu's weather choice switches one on.
    def weather(name, oid, template):
        return {"instance": "@" + template, "id": oid, "name": name, "active": False}
    objs.append(weather("Rain", "rain", "FxRain"))
    ids += name_environment_grounds(objs)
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

for mode in (2, 3):
    s = make(mode)
    json.dump(s, open(f"assets/scenes/Mode{mode}.json", "w"), indent=2)
    open(f"assets/scenes/Mode{mode}.json", "a").write("\n")
