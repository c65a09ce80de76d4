#!/usr/bin/env python3
"""Writes the playground of assets/scenes/FreeMode.json.

Free Mode keeps its hand-made parts (ad layer, controller, camera, sun, canvas); this script
replaces the place itself: a walled field with a circuit road that climbs and jumps, kicker
ramps, a table-top, obstacles, crates and drums to blow up, targets on a carousel and on a
spinning wheel, target cars driving across, a gate that brings in one more, and the spawn point
of the player's chosen car. Nothing in it carries a kill flag, so nothing completes or pays.

Run from the repository root:
  python3 scripts/make_free_mode_scene.py            rewrite the scene
  python3 scripts/make_free_mode_scene.py --check    exit 1 when the shipped scene is stale
"""
import json
import math
import os
import sys

SCENE = os.path.join(os.path.dirname(__file__), "..", "assets", "scenes", "FreeMode.json")

HALF = 90.0            # the walls stand on x, z = +-HALF
WALL_HEIGHT = 6.0
TRACK_RADIUS = 66.0    # the circuit's centre line
PLAYER_CARS = ["@PlayerCar", "@PlayerCarBlue", "@PlayerCarGreen", "@PlayerCarYellow"]
GENERATED = {"PlayerCar", "Ground", "Playground", "CarSpawn", "WeaponPool"}
HUD = {"HudBack", "HealthLabel", "HealthBar", "HealthText", "Hint"}


def r(v):
    return round(v, 3)


def obj(name, pos, comps=None, children=None, rot=None, scale=None, tag=None, **extra):
    o = {"name": name, "transform": {"position": [r(p) for p in pos]}}
    if rot:
        o["transform"]["rotation_euler"] = [r(a) for a in rot]
    if scale:
        o["transform"]["scale"] = [r(s) for s in scale]
    if tag:
        o["tag"] = tag
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    o.update(extra)
    return o


def solid(name, pos, size, material, rot=None, walkable=False, model=None):
    collider = {"type": "BoxCollider", "fields": {"walkable": True}} if walkable else {"type": "BoxCollider"}
    mesh = {"shape": "box", "material": material}
    if model:
        mesh["model"] = model
    return obj(name, pos, [collider, {"type": "MeshRenderer", "fields": mesh}], rot=rot, scale=size)


def walls():
    span = 2 * HALF + 2
    y = WALL_HEIGHT / 2 - 0.5
    return obj("Bounds", [0, 0, 0], children=[
        {"instance": "@Wall", "name": "WallNorth", "transform": {"position": [0, y, HALF], "scale": [span, WALL_HEIGHT, 1]}},
        {"instance": "@Wall", "name": "WallSouth", "transform": {"position": [0, y, -HALF], "scale": [span, WALL_HEIGHT, 1]}},
        {"instance": "@Wall", "name": "WallEast", "transform": {"position": [HALF, y, 0], "scale": [1, WALL_HEIGHT, span]}},
        {"instance": "@Wall", "name": "WallWest", "transform": {"position": [-HALF, y, 0], "scale": [1, WALL_HEIGHT, span]}},
    ])


def track():
    # An almost closed loop, counter-clockwise from the south, with a rise on the far side kept
    # low: a road's embankments do not collide, so a car on the field would drive under a high
    # one. Its two ends stop short of each other so the road never runs through itself.
    points = []
    steps = 16
    start, sweep = -80.0, 340.0
    for i in range(steps + 1):
        a = math.radians(start + sweep * i / steps)
        hill = max(0.0, math.sin(a)) ** 2 * 0.5  # up to 0.5 m at the north
        bank = -6 if 3 <= i <= steps - 3 else 0  # a left-hand loop leans into its bend
        p = {"position": [r(TRACK_RADIUS * math.cos(a)), r(0.05 + hill), r(TRACK_RADIUS * math.sin(a))], "width": 11}
        if bank:
            p["bank"] = bank
        points.append(p)
    road = {"type": "Road", "fields": {
        "points": points,
        "ramps": [{"start": 70, "length": 10, "height": 1.4, "gap": 9},
                  {"start": 260, "length": 7, "height": 0.8}],
        # Openings to the infield where the road runs at the field's own height (its embankments
        # do not collide), so the circuit and the field are one place to drive.
        "barrier_gaps": [[0, 14], [100, 114], [290, 305], [340, 372]],
    }}
    return obj("Track", [0, 0, 0], [road], id="track")


def kicker(name, x, z, yaw, length=10.0, angle=14.0, width=7.0):
    # A board tilted up along its facing; its low edge meets the ground.
    t = math.radians(angle)
    rise = math.sin(t) * length / 2 - 0.3 * math.cos(t) + 0.3
    return solid(name, [x, rise - 0.3, z], [width, 0.6, length], "Danger", rot=[-angle, yaw, 0], walkable=True)


def jumps():
    parts = [
        # A kicker that sends the car over a gap onto a landing ramp facing away.
        kicker("KickerTakeoff", 0, -22, 0),
        kicker("KickerLanding", 0, -2, 180, length=12, angle=10),
        # A table-top: up, across, down.
        kicker("TableUp", -36, -10, 90, length=8, angle=12),
        solid("TableTop", [-27, 0.8, -10], [10, 1.8, 8], "Platform", walkable=True),
        kicker("TableDown", -18, -10, -90, length=8, angle=12),
        # Two side kickers by the east straight of the infield.
        kicker("SideKickerA", 34, 18, 0, length=8, angle=16, width=5),
        kicker("SideKickerB", 34, 40, 180, length=8, angle=16, width=5),
    ]
    return obj("Jumps", [0, 0, 0], children=parts)


def beacons():
    spots = [(-4, -28), (4, -28), (-36, -15), (-36, -5), (31, 13), (37, 13)]
    out = []
    for i, (x, z) in enumerate(spots):
        out.append(obj(f"Beacon{i + 1}", [x, 0, z], [], children=[
            {"instance": "@LampPost", "name": "Pole"},
            obj("Flash", [0, 3.2, 0], [
                {"type": "Light", "fields": {"kind": "point", "intensity": 1.5, "color": [1, 0.45, 0.1, 1], "range": 12}},
                {"type": "Lighting", "fields": {"flashingFlg": True, "lighting": 4, "minLight": 0.2, "maxLight": 2}}]),
        ]))
    return obj("Beacons", [0, 0, 0], children=out)


def obstacles():
    parts = []
    # A slalom of concrete blocks down the west of the infield.
    for i in range(6):
        parts.append(solid(f"Slalom{i + 1}", [-20 + (4 if i % 2 else -4), 0.6, 14 + i * 7], [1.6, 1.2, 1.6], "Concrete"))
    # Rocks round the edge of the infield and a low wall to weave round.
    for i, (x, z, s) in enumerate([(-45, 35, 2.2), (45, -35, 2.5), (-48, -38, 1.8), (20, -44, 2.0), (-10, 46, 2.4)]):
        parts.append(obj(f"Rock{i + 1}", [x, s * 0.4, z], [{"type": "BoxCollider"}], scale=[s, s * 0.9, s],
                         children=[{"instance": "@Rock", "name": "Shape"}]))
    parts.append(solid("LowWall", [12, 0.5, 30], [14, 1, 0.8], "Concrete"))
    return obj("Obstacles", [0, 0, 0], children=parts)


def destructibles():
    parts = []
    stacks = [(-8, 10), (8, 10), (-30, 30), (26, -20), (-14, -40), (48, 4)]
    n = 0
    for sx, sz in stacks:
        for layer, offsets in enumerate([[(-0.55, 0), (0.55, 0)], [(0, 0)]]):
            for ox, oz in offsets:
                n += 1
                drum = n % 3 == 0
                parts.append(obj(f"{'Drum' if drum else 'Crate'}{n:02d}", [sx + ox, 0.5 + layer * 1.02, sz + oz], [
                    {"type": "Rigidbody", "fields": {"mass": 40 if drum else 25}},
                    {"type": "BoxCollider", "fields": {"size": [0.9, 1, 0.9] if drum else [1, 1, 1]}},
                    {"type": "MeshRenderer", "fields": {"shape": "box", "model": "drum" if drum else "crate",
                                                        "material": "Metal" if drum else "Wood"}},
                    # No kill flag: a prop blown up counts for nothing.
                    {"type": "DamageManager", "fields": {"HP": 2 if drum else 3, "Effect": "@PropBurst"}}],
                    tag="Drum" if drum else "Wood"))
    return obj("Destructibles", [0, 0, 0], children=parts)


def target(name, pos, hp=6):
    return obj(name, pos, [
        {"type": "BoxCollider"},
        {"type": "MeshRenderer", "fields": {"shape": "box", "material": "PaintYellow"}},
        {"type": "DamageManager", "fields": {"HP": hp, "Effect": "@PropBurst"}}], scale=[1.4, 1.4, 1.4], tag="Enemy")


def moving_targets():
    arms = []
    for i in range(4):
        a = math.radians(90 * i)
        arms.append(target(f"Target{i + 1}", [9 * math.cos(a), 4.5, 9 * math.sin(a)]))
    carousel = obj("Carousel", [0, 0, 24], [{"type": "camrotate"}], children=[
        solid("Hub", [0, 2.5, 0], [1.2, 5, 1.2], "Metal"), *arms])
    # A wheel that whirls its two targets round, high by the north wall.
    wheel = obj("Wheel", [0, 7, 82], [{"type": "rotate"}], children=[
        target("WheelTargetTop", [0, 3, 0], hp=4), target("WheelTargetBottom", [0, -3, 0], hp=4)])
    stand = solid("WheelStand", [0, 3.5, 83.5], [1, 7, 1], "Metal")
    # Target cars that cross the field once, each to a goal of its own.
    goal_a = obj("GoalA", [40, 0, 45], [], id="goal_a")
    goal_b = obj("GoalB", [-40, 0, -30], [], id="goal_b")
    car_pos = obj("CarPosMarker", [-30, 0, 45], [], tag="CarPos")
    cars = [
        {"instance": "@TargetCar", "name": "TargetCarA", "transform": {"position": [-40, 0.6, -30], "rotation_euler": [0, 45, 0]},
         "components": [{"type": "move_navmesh", "remove": True}, {"type": "move_navmesh1", "fields": {"goal": "#goal_a"}}]},
        {"instance": "@TargetCar", "name": "TargetCarB", "transform": {"position": [40, 0.6, 45], "rotation_euler": [0, -135, 0]},
         "components": [{"type": "move_navmesh", "remove": True}, {"type": "move_navmesh1", "fields": {"goal": "#goal_b"}}]},
        {"instance": "@TargetCar", "name": "TargetCarC", "transform": {"position": [30, 0.6, -40], "rotation_euler": [0, -45, 0]}},
    ]
    # Driving through this gate brings one more target car in at its marker.
    gate = obj("TargetGate", [-20, 1.5, -25], [
        {"type": "BoxCollider", "fields": {"is_trigger": True, "size": [8, 3, 2]}},
        {"type": "ins_enemy1", "fields": {"Enemy_Genrator": "@TargetCar"}}],
        children=[obj("SpawnMarker", [0, -0.9, 30], [])])
    return obj("Targets", [0, 0, 0], children=[carousel, wheel, stand, goal_a, goal_b, car_pos, *cars, gate])


def playground():
    ground = obj("Ground", [0, -0.5, 0], [{"type": "BoxCollider", "fields": {"walkable": True}},
                                          {"type": "MeshRenderer", "fields": {"shape": "box", "material": "GroundGrass"}}],
                 scale=[2 * HALF + 20, 1, 2 * HALF + 20])
    return obj("Playground", [0, 0, 0], children=[ground, walls(), track(), jumps(), beacons(), obstacles(),
                                                   destructibles(), moving_targets()])


def spawn():
    start_flare = obj("StartFlare", [0, 2, 0], [
        {"type": "Light", "fields": {"kind": "point", "intensity": 2, "color": [0.3, 1, 0.4, 1], "range": 10}},
        {"type": "object_off"}])
    return obj("CarSpawn", [0, 0.6, -48], [{"type": "SelectedCarSpawner", "fields": {"player_cars": PLAYER_CARS}}],
               children=[start_flare])


def rect(anchor, pivot, pos, size):
    return {"type": "RectTransform", "fields": {"anchor": anchor, "pivot": pivot, "position": pos, "size": size}}


def hud():
    return [
        obj("HudBack", [0, 0, 0], [rect([0, 0], [0, 0], [10, 10], [400, 44]), {"type": "Image", "fields": {"color": [0, 0, 0, 0.4]}}]),
        obj("HealthLabel", [0, 0, 0], [rect([0, 0], [0, 0], [20, 17], [72, 30]),
                                       {"type": "Text", "fields": {"text": "Health", "font_size": 16, "color": [0.8, 0.85, 0.95, 1]}}]),
        obj("HealthBar", [0, 0, 0], [rect([0, 0], [0, 0], [96, 23], [230, 18]),
                                     {"type": "Image", "fields": {"fill_amount": 1, "color": [0.1, 0.8, 0.2, 1]}}], id="health_bar"),
        obj("HealthText", [0, 0, 0], [rect([0, 0], [0, 0], [330, 17], [80, 30]),
                                      {"type": "Text", "fields": {"text": "100", "font_size": 22, "color": [1, 1, 1, 1]}}], id="health_text"),
        obj("Hint", [0, 0, 0], [rect([0.5, 0], [0.5, 0], [0, 60], [620, 26]),
                                {"type": "Text", "fields": {"text": "Jump the ramps, blow up the crates, shoot the yellow targets",
                                                            "font_size": 16, "color": [0.9, 0.9, 0.9, 1]}}]),
    ]


def fire_button():
    return obj("Fire", [0, 0, 0], [
        rect([1, 1], [1, 1], [-32, -158], [110, 110]),
        {"type": "Image", "fields": {"color": [0.6, 0.16, 0.12, 0.85]}},
        {"type": "Button", "fields": {"on_click": [{"target": "#free_controls:FireButtons", "op": "Fire_Down"}]}}],
        children=[obj("Caption", [0, 0, 0], [rect([0, 0], [0, 0], [0, 0], [110, 110]),
                                            {"type": "Text", "fields": {"text": "FIRE", "font_size": 22, "color": [1, 1, 1, 1]}}])],
        id="free_fire")


def rocket_button():
    return obj("Rocket", [0, 0, 0], [
        rect([1, 1], [1, 1], [-158, -158], [110, 110]),
        {"type": "Image", "fields": {"color": [0.62, 0.4, 0.1, 0.85]}},
        {"type": "Button", "fields": {"on_click": [{"target": "#free_controls:FireButtons", "op": "Launch_Rocket"}]}}],
        children=[obj("Caption", [0, 0, 0], [rect([0, 0], [0, 0], [0, 0], [110, 110]),
                                            {"type": "Text", "fields": {"text": "ROCKET", "font_size": 22, "color": [1, 1, 1, 1]}}])])


def strip_transform(o):
    if o["transform"] == {"position": [0, 0, 0]}:
        del o["transform"]
    for c in o.get("children", []):
        strip_transform(c)
    return o


def main():
    with open(SCENE) as f:
        scene = json.load(f)
    objects = [o for o in scene["objects"] if o.get("name") not in GENERATED]
    for o in objects:
        name = o.get("name")
        if name == "GameController":
            fields = o["components"][0]["fields"]
            fields["health_no"] = "#health_text:Text"
            fields["Health_bar"] = "#health_bar:Image"
        elif name == "MainCamera":
            for c in o["components"]:
                if c["type"] == "CarCamera":
                    c["fields"] = {"target_tag": "player"}
        elif name == "Canvas":
            kids = [c for c in o["children"] if c.get("name") not in HUD]
            for c in kids:
                if c.get("name") == "Controls":
                    c["id"] = "free_controls"
                    c["size_rows"] = None
                    del c["size_rows"]
                    c["components"] = [x for x in c["components"] if x["type"] != "FireButtons"]
                    for x in c["components"]:
                        if x["type"] == "TouchDriveButtons":
                            x["fields"].pop("car", None)
                            x["fields"]["car_tag"] = "player"
                    c["components"].append({"type": "FireButtons", "fields": {"car_tag": "player", "fire": "#free_fire"}})
                    c["children"] = [x for x in c["children"] if x.get("name") not in ("Fire", "Rocket")] + [
                        strip_transform(fire_button()), strip_transform(rocket_button())]
            o["children"] = kids[:1] + [strip_transform(h) for h in hud()] + kids[1:]
    ad_and_controller = objects[:2]
    rest = objects[2:]
    scene["objects"] = ad_and_controller + [obj("WeaponPool", [0, 0, 0], [{"type": "PoolManager"}]), spawn(),
                                            playground()] + rest
    for o in scene["objects"]:
        if o.get("transform") == {"position": [0, 0, 0]}:
            del o["transform"]
    text = json.dumps(scene, indent=2) + "\n"
    if "--check" in sys.argv[1:]:
        with open(SCENE) as f:
            if f.read() != text:
                print(f"{os.path.relpath(SCENE)} is stale: run python3 scripts/make_free_mode_scene.py", file=sys.stderr)
                sys.exit(1)
        return
    with open(SCENE, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
