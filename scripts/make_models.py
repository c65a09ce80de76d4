#!/usr/bin/env python3
"""Makes the game's low-poly models into assets/models/: Wavefront OBJ files with their MTL
materials, and the small PNG textures they use in assets/models/textures/.

Standard library only, with fixed random seeds, so running it again gives the same files.
  scripts/make_models.py           writes the files
  scripts/make_models.py --check   exits 1 when a committed file differs from what it would write

Conventions every model follows (the scenes and templates rely on them):
- metres; y up, z forward (a car's nose points along +z), x to the right;
- a model rests on y = 0 unless said otherwise (wheels are centred on their axle, limbs hang from
  their joint), so placing its object on the ground places the model there;
- a material whose name begins with "paint" takes the colour of the renderer's material, so one
  model serves every colour of a car; every other material keeps its own colour.
"""
import math
import os
import random
import struct
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "models")
TEXTURES = os.path.join(ROOT, "textures")


# ---------------------------------------------------------------- textures

def png_bytes(width, height, pixels):
    """pixels: rows of (r, g, b) tuples, 0..255."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def clamp8(v):
    return max(0, min(255, int(round(v))))


def noise_texture(size, base, spread, seed, blotch=0.0):
    rng = random.Random(seed)
    # Low-frequency blotches from a coarse grid, smoothed, under fine grain.
    cells = 8
    coarse = [[rng.uniform(-1, 1) for _ in range(cells)] for _ in range(cells)]
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            fx, fy = x / size * cells, y / size * cells
            x0, y0 = int(fx) % cells, int(fy) % cells
            x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
            tx, ty = fx - int(fx), fy - int(fy)
            c = (coarse[y0][x0] * (1 - tx) * (1 - ty) + coarse[y0][x1] * tx * (1 - ty) +
                 coarse[y1][x0] * (1 - tx) * ty + coarse[y1][x1] * tx * ty)
            g = rng.uniform(-1, 1) * spread + c * blotch
            row.append(tuple(clamp8(b * (1 + g)) for b in base))
        rows.append(row)
    return rows


def asphalt_road():
    """A two-lane road strip: u across (0 = left edge), v along; lines are part of the texture."""
    w, h = 64, 128
    rows = noise_texture(max(w, h), (72, 72, 76), 0.08, 11)[:h]
    rows = [r[:w] for r in rows]
    for y in range(h):
        for x in range(w):
            edge = x in (3, 4, w - 5, w - 4)
            centre = x in (w // 2 - 1, w // 2) and (y // 16) % 2 == 0
            if edge or centre:
                rows[y][x] = (226, 222, 205) if not centre else (236, 200, 60)
            if x < 2 or x >= w - 2:
                rows[y][x] = (120, 116, 108)
    return w, h, rows


def facade(base, window, seed):
    """One storey, two window bays: tiles vertically per floor and across per bay pair."""
    rng = random.Random(seed)
    w, h = 64, 64
    rows = noise_texture(64, base, 0.05, seed)
    for bay in range(2):
        lit = rng.random() < 0.3
        glass = (235, 214, 140) if lit else window
        for y in range(18, 50):
            for x in range(bay * 32 + 7, bay * 32 + 25):
                frame = y in (18, 49) or x in (bay * 32 + 7, bay * 32 + 24) or x == bay * 32 + 16
                rows[y][x] = (60, 60, 62) if frame else tuple(clamp8(c * (0.85 + 0.3 * (49 - y) / 31)) for c in glass)
    for x in range(w):
        rows[60][x] = rows[61][x] = tuple(clamp8(c * 0.7) for c in base)
    return w, h, rows


def planks():
    rng = random.Random(5)
    w, h = 64, 64
    rows = []
    shades = [rng.uniform(0.85, 1.1) for _ in range(4)]
    for y in range(h):
        row = []
        for x in range(w):
            plank = y // 16
            grain = 0.08 * math.sin(x * 0.35 + plank * 3 + 2 * math.sin(y * 0.2)) + rng.uniform(-0.05, 0.05)
            s = shades[plank] * (1 + grain)
            if y % 16 in (0, 15):
                s *= 0.55
            if x in (0, 1, 62, 63):
                s *= 0.6
            row.append((clamp8(150 * s), clamp8(104 * s), clamp8(58 * s)))
        rows.append(row)
    return w, h, rows


def chequer():
    w, h = 64, 16
    rows = [[(245, 245, 245) if ((x // 8) + (y // 8)) % 2 == 0 else (25, 25, 25) for x in range(w)] for y in range(h)]
    return w, h, rows


def tread():
    w, h = 32, 32
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            groove = (x + (y // 4) * 3) % 8 < 2
            v = 28 if groove else 46
            row.append((v, v, v + 2))
        rows.append(row)
    return w, h, rows


def textures():
    out = {}
    size = 128
    out["asphalt_road"] = asphalt_road()
    out["grass"] = (size, size, noise_texture(size, (88, 112, 62), 0.10, 21, blotch=0.18))
    out["sand"] = (size, size, noise_texture(size, (214, 186, 128), 0.06, 22, blotch=0.10))
    out["concrete"] = (size, size, noise_texture(size, (150, 148, 142), 0.07, 23, blotch=0.08))
    out["facade_brick"] = facade((150, 84, 62), (70, 92, 112), 31)
    out["facade_office"] = facade((176, 178, 184), (60, 86, 120), 32)
    out["facade_plaster"] = facade((214, 200, 170), (80, 96, 108), 33)
    out["wood_planks"] = planks()
    out["chequer"] = chequer()
    out["tyre_tread"] = tread()
    return out


# ---------------------------------------------------------------- meshes

def rotate(v, euler):
    """Rotates v by euler degrees as the engine composes them: about z, then x, then y."""
    x, y, z = v
    ax, ay, az = (math.radians(a) for a in euler)
    x, y = x * math.cos(az) - y * math.sin(az), x * math.sin(az) + y * math.cos(az)
    y, z = y * math.cos(ax) - z * math.sin(ax), y * math.sin(ax) + z * math.cos(ax)
    x, z = x * math.cos(ay) + z * math.sin(ay), -x * math.sin(ay) + z * math.cos(ay)
    return (x, y, z)


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def normalise(a):
    n = math.sqrt(dot(a, a)) or 1.0
    return (a[0] / n, a[1] / n, a[2] / n)


class Model:
    """Faces grouped by material; every face gets a flat normal, so the look stays faceted."""

    def __init__(self, name):
        self.name = name
        self.materials = {}   # name -> (colour, texture or None)
        self.faces = {}       # material -> list of [(position, uv)], normal
        self.order = []

    def material(self, name, colour, texture=None):
        self.materials[name] = (colour, texture)
        if name not in self.faces:
            self.faces[name] = []
            self.order.append(name)

    def face(self, material, points, uvs=None, outward_from=None):
        uvs = uvs or [(0.0, 0.0)] * len(points)
        n = normalise(cross(sub(points[1], points[0]), sub(points[2], points[0])))
        if outward_from is not None:
            centre = tuple(sum(p[i] for p in points) / len(points) for i in range(3))
            if dot(n, sub(centre, outward_from)) < 0:
                points, uvs = points[::-1], uvs[::-1]
                n = (-n[0], -n[1], -n[2])
        self.faces[material].append((list(zip(points, uvs)), n))

    # Convex parts: each takes a placement (centre, euler degrees) and fixes normals outward.
    def box(self, material, centre, size, euler=(0, 0, 0), uv_tile=None, faces="xyzXYZ"):
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        corners = {}
        for sx in (-1, 1):
            for sy in (-1, 1):
                for sz in (-1, 1):
                    corners[(sx, sy, sz)] = add(centre, rotate((sx * hx, sy * hy, sz * hz), euler))

        def quad(keys, w, h, tag):
            if tag not in faces:
                return
            pts = [corners[k] for k in keys]
            if uv_tile:
                u, v = w / uv_tile[0], h / uv_tile[1]
                uvs = [(0, 0), (u, 0), (u, v), (0, v)]
            else:
                uvs = [(0, 0), (1, 0), (1, 1), (0, 1)]
            self.face(material, pts, uvs, outward_from=centre)

        quad([(1, -1, -1), (1, -1, 1), (1, 1, 1), (1, 1, -1)], size[2], size[1], "X")
        quad([(-1, -1, 1), (-1, -1, -1), (-1, 1, -1), (-1, 1, 1)], size[2], size[1], "x")
        quad([(-1, 1, -1), (1, 1, -1), (1, 1, 1), (-1, 1, 1)], size[0], size[2], "Y")
        quad([(-1, -1, 1), (1, -1, 1), (1, -1, -1), (-1, -1, -1)], size[0], size[2], "y")
        quad([(1, -1, 1), (-1, -1, 1), (-1, 1, 1), (1, 1, 1)], size[0], size[1], "Z")
        quad([(-1, -1, -1), (1, -1, -1), (1, 1, -1), (-1, 1, -1)], size[0], size[1], "z")

    def prism(self, material, centre, outline, depth, euler=(0, 0, 0), axis="x"):
        """An outline in the (z, y) plane (axis "x") extruded `depth` along x: car bodies, roofs."""
        half = depth / 2

        def place(p, d):
            if axis == "x":
                local = (d, p[1], p[0])
            else:  # outline in (x, y), extruded along z
                local = (p[0], p[1], d)
            return add(centre, rotate(local, euler))

        left = [place(p, -half) for p in outline]
        right = [place(p, half) for p in outline]
        self.face(material, left, outward_from=centre)
        self.face(material, right, outward_from=centre)
        n = len(outline)
        for i in range(n):
            j = (i + 1) % n
            length = math.dist(outline[i], outline[j])
            self.face(material, [left[i], left[j], right[j], right[i]],
                      [(0, 0), (length, 0), (length, depth), (0, depth)], outward_from=centre)

    def cylinder(self, material, centre, radius, length, euler=(0, 0, 0), segments=12, caps=True,
                 radius_top=None, uv_around=1.0, cap_material=None):
        """Along local y, centred; radius_top makes a cone or frustum."""
        rt = radius if radius_top is None else radius_top
        h = length / 2
        ring_b, ring_t = [], []
        for i in range(segments):
            a = 2 * math.pi * i / segments
            ring_b.append(add(centre, rotate((radius * math.cos(a), -h, radius * math.sin(a)), euler)))
            ring_t.append(add(centre, rotate((rt * math.cos(a), h, rt * math.sin(a)), euler)))
        for i in range(segments):
            j = (i + 1) % segments
            u0, u1 = uv_around * i / segments, uv_around * (i + 1) / segments
            if rt > 1e-6:
                self.face(material, [ring_b[i], ring_b[j], ring_t[j], ring_t[i]],
                          [(u0, 0), (u1, 0), (u1, 1), (u0, 1)], outward_from=centre)
            else:
                self.face(material, [ring_b[i], ring_b[j], ring_t[i]], [(u0, 0), (u1, 0), (u0, 1)],
                          outward_from=centre)
        if caps:
            cm = cap_material or material
            self.face(cm, ring_b, outward_from=centre)
            if rt > 1e-6:
                self.face(cm, ring_t, outward_from=centre)

    def sphere(self, material, centre, radii, rings=5, segments=8, jitter=0.0, seed=0):
        rng = random.Random(seed)
        pts = []
        for r in range(rings + 1):
            phi = math.pi * r / rings
            row = []
            for s in range(segments):
                th = 2 * math.pi * s / segments
                k = 1 + (rng.uniform(-jitter, jitter) if 0 < r < rings else 0)
                row.append(add(centre, (radii[0] * k * math.sin(phi) * math.cos(th), radii[1] * k * math.cos(phi),
                                        radii[2] * k * math.sin(phi) * math.sin(th))))
            pts.append(row)
        for r in range(rings):
            for s in range(segments):
                t = (s + 1) % segments
                a, b, c, d = pts[r][s], pts[r][t], pts[r + 1][t], pts[r + 1][s]
                if r == 0:
                    self.face(material, [a, c, d], outward_from=centre)
                elif r == rings - 1:
                    self.face(material, [a, b, c], outward_from=centre)
                else:
                    self.face(material, [a, b, c], outward_from=centre)
                    self.face(material, [a, c, d], outward_from=centre)

    def plane(self, material, corners, uvs):
        self.face(material, corners, uvs)

    # ------------------------------------------------------------ writing
    def obj_text(self):
        lines = [f"# {self.name}: made by scripts/make_models.py", f"mtllib {self.name}.mtl"]
        positions, uvs, normals = {}, {}, {}
        body = []

        def index(table, key, prefix):
            if key not in table:
                table[key] = len(table) + 1
                lines_v.append(prefix + " " + " ".join(f"{c:.4f}" for c in key))
            return table[key]

        lines_v = []
        for material in self.order:
            faces = self.faces[material]
            if not faces:
                continue
            body.append(f"g {material}")
            body.append(f"usemtl {material}")
            for corners, n in faces:
                nk = tuple(round(c, 4) + 0.0 for c in n)
                ni = index(normals, nk, "vn")
                refs = []
                for p, uv in corners:
                    pi = index(positions, tuple(round(c, 4) + 0.0 for c in p), "v")
                    ti = index(uvs, tuple(round(c, 4) + 0.0 for c in uv), "vt")
                    refs.append(f"{pi}/{ti}/{ni}")
                body.append("f " + " ".join(refs))
        # v, vt and vn lines may interleave: OBJ numbers each kind on its own.
        return "\n".join(lines + lines_v + body) + "\n"

    def mtl_text(self):
        lines = [f"# {self.name}: made by scripts/make_models.py"]
        for material in self.order:
            colour, texture = self.materials[material]
            lines.append(f"newmtl {material}")
            lines.append("Kd " + " ".join(f"{c:.3f}" for c in colour))
            if texture:
                lines.append(f"map_Kd textures/{texture}.png")
        return "\n".join(lines) + "\n"


# ---------------------------------------------------------------- colours

TYRE = (0.08, 0.08, 0.09)
RIM = (0.72, 0.73, 0.76)
GLASS = (0.16, 0.22, 0.3)
CHROME = (0.8, 0.8, 0.82)
DARK = (0.14, 0.14, 0.15)
LAMP = (1.0, 0.95, 0.75)
TAIL = (0.75, 0.05, 0.05)
GUNMETAL = (0.28, 0.3, 0.32)

# Where the barrels of the turning turret heads end, from the turning point along +z; the
# turret templates put their muzzle there.
TWIN_MUZZLE_Z = 0.9
CANNON_MUZZLE_Z = 1.3


def car_body(name, outline, width, cabin, cabin_width, extras=None):
    """outline: body side in (z, y); cabin: glass-house side in (z, y), drawn narrower."""
    m = Model(name)
    m.material("paint", (1, 1, 1))
    m.material("glass", GLASS)
    m.material("trim", DARK)
    m.material("lamp", LAMP)
    m.material("tail", TAIL)
    m.prism("paint", (0, 0, 0), outline, width)
    m.prism("glass", (0, 0, 0), cabin, cabin_width)
    front = max(p[0] for p in outline)
    back = min(p[0] for p in outline)
    for x in (-width / 2 + 0.3, width / 2 - 0.3):
        m.box("lamp", (x, 0.78, front - 0.02), (0.36, 0.14, 0.06))
        m.box("tail", (x, 0.82, back + 0.02), (0.34, 0.12, 0.06))
    m.box("trim", (0, 0.42, front - 0.04), (width * 0.95, 0.16, 0.12))
    m.box("trim", (0, 0.42, back + 0.04), (width * 0.95, 0.16, 0.12))
    if extras:
        extras(m)
    return m


def cars():
    out = []
    # Low sports coupe: long nose, short tail.
    out.append(car_body("car_sport",
                        [(2.15, 0.35), (2.2, 0.62), (1.1, 0.86), (-1.6, 0.95), (-2.1, 0.85), (-2.1, 0.35)],
                        1.9,
                        [(0.9, 0.86), (0.1, 1.32), (-1.05, 1.32), (-1.6, 0.95)], 1.6,
                        lambda m: m.box("trim", (0, 1.02, -1.95), (1.7, 0.06, 0.3))))
    # Muscle car: long and square.
    out.append(car_body("car_muscle",
                        [(2.2, 0.35), (2.2, 0.9), (0.9, 1.0), (-1.9, 1.0), (-2.2, 0.95), (-2.2, 0.35)],
                        2.0,
                        [(0.8, 1.0), (0.1, 1.45), (-1.0, 1.45), (-1.6, 1.0)], 1.7,
                        lambda m: m.box("trim", (0, 1.04, 1.3), (0.6, 0.1, 0.9))))
    # Off-roader: tall and boxy, spare wheel at the back.
    def jeep_extras(m):
        m.material("tyre", TYRE)
        m.cylinder("tyre", (0, 1.1, -2.1), 0.38, 0.24, euler=(90, 0, 0), segments=10)
        m.box("trim", (0, 1.98, -0.3), (1.7, 0.08, 1.8))
    out.append(car_body("car_offroad",
                        [(2.0, 0.45), (2.0, 1.1), (1.3, 1.2), (-2.0, 1.2), (-2.0, 0.45)],
                        2.0,
                        [(1.2, 1.2), (0.8, 1.9), (-1.9, 1.9), (-1.9, 1.2)], 1.85,
                        jeep_extras))
    # Pickup: cab forward, open bed behind.
    def pickup_extras(m):
        m.box("paint", (-0.95, 1.2, -1.3), (0.1, 0.5, 1.6))
        m.box("paint", (0.95, 1.2, -1.3), (0.1, 0.5, 1.6))
        m.box("paint", (0, 1.2, -2.1), (2.0, 0.5, 0.1))
        m.box("trim", (0, 0.97, -1.3), (1.8, 0.04, 1.6))
    out.append(car_body("car_pickup",
                        [(2.2, 0.4), (2.2, 0.95), (1.2, 1.05), (-2.15, 0.95), (-2.15, 0.4)],
                        2.0,
                        [(1.1, 1.05), (0.6, 1.75), (-0.45, 1.75), (-0.45, 1.0)], 1.85,
                        pickup_extras))
    return out


def wheels():
    out = []
    for name, radius, width in (("wheel", 0.42, 0.32), ("wheel_large", 0.52, 0.4)):
        m = Model(name)
        m.material("tyre", (0.5, 0.5, 0.52), "tyre_tread")
        m.material("rim", RIM)
        m.material("hub", DARK)
        # Axle along x: the vehicle turns the wheel about its local x to roll it.
        m.cylinder("tyre", (0, 0, 0), radius, width, euler=(0, 0, 90), segments=14, caps=False, uv_around=4)
        m.cylinder("rim", (0, 0, 0), radius * 0.62, width * 1.02, euler=(0, 0, 90), segments=14)
        # Spokes stand out of the rim so a turning wheel is seen to turn.
        for k in range(5):
            a = 360 / 5 * k
            for side in (-1, 1):
                m.box("hub", (side * width * 0.52, 0, 0), (0.04, radius * 1.1, 0.07), euler=(a, 0, 0))
        out.append(m)
    return out


def turrets():
    out = []
    m = Model("turret")
    m.material("paint", (1, 1, 1))
    m.material("metal", GUNMETAL)
    m.material("muzzle", DARK)
    m.cylinder("metal", (0, 0.1, 0), 0.55, 0.2, segments=12)
    m.box("paint", (0, 0.42, -0.05), (0.8, 0.44, 0.9))
    m.prism("paint", (0, 0.42, 0), [(0.4, -0.22), (0.6, -0.1), (0.6, 0.12), (0.4, 0.22)], 0.8)
    for x in (-0.14, 0.14):
        m.cylinder("metal", (x, 0.45, 1.15), 0.07, 1.2, euler=(90, 0, 0), segments=8)
        m.cylinder("muzzle", (x, 0.45, 1.78), 0.09, 0.12, euler=(90, 0, 0), segments=8)
    out.append(m)
    # Heavy single-barrel cannon on a wide mount, for the enemies' vehicles and fixed posts.
    m = Model("turret_cannon")
    m.material("paint", (1, 1, 1))
    m.material("metal", GUNMETAL)
    m.cylinder("metal", (0, 0.12, 0), 0.75, 0.24, segments=14)
    m.cylinder("paint", (0, 0.5, 0), 0.6, 0.5, segments=10, radius_top=0.45)
    m.cylinder("metal", (0, 0.55, 1.2), 0.12, 1.6, euler=(90, 0, 0), segments=10)
    m.cylinder("metal", (0, 0.55, 2.0), 0.17, 0.3, euler=(90, 0, 0), segments=10)
    out.append(m)
    out += turret_parts()
    out.append(rocket_pod())
    return out


def turret_parts():
    """A car turret in three pieces: a mount that stays with the vehicle, and a head and its
    barrels that turn together. Head and barrels are centred on the turning point (the origin);
    the barrels point along +z and end where the shot leaves (TWIN_MUZZLE_Z, CANNON_MUZZLE_Z)."""
    out = []
    m = Model("turret_mount")
    m.material("metal", GUNMETAL)
    m.material("trim", DARK)
    m.cylinder("trim", (0, 0.04, 0), 0.32, 0.08, segments=12)
    m.cylinder("metal", (0, 0.12, 0), 0.26, 0.08, segments=12)
    out.append(m)
    # Twin machine gun: a short armoured box with an ammunition drum on its left.
    m = Model("turret_head")
    m.material("paint", (1, 1, 1))
    m.material("metal", GUNMETAL)
    m.material("trim", DARK)
    m.box("paint", (0, 0.0, -0.04), (0.42, 0.24, 0.44))
    m.prism("paint", (0, 0.0, 0), [(0.18, -0.12), (0.3, -0.06), (0.3, 0.06), (0.18, 0.12)], 0.42)
    m.box("trim", (-0.26, -0.02, -0.06), (0.1, 0.16, 0.26))
    m.box("trim", (0.06, 0.15, -0.1), (0.08, 0.06, 0.14))
    out.append(m)
    m = Model("turret_barrels")
    m.material("metal", GUNMETAL)
    m.material("muzzle", DARK)
    for x in (-0.09, 0.09):
        m.cylinder("metal", (x, 0.02, 0.52), 0.035, 0.64, euler=(90, 0, 0), segments=8)
        m.cylinder("metal", (x, 0.02, 0.4), 0.05, 0.2, euler=(90, 0, 0), segments=8)
        m.cylinder("muzzle", (x, 0.02, TWIN_MUZZLE_Z - 0.04), 0.05, 0.08, euler=(90, 0, 0), segments=8)
    out.append(m)
    # Heavy cannon for the enemies: a round sloped housing and one long barrel.
    m = Model("cannon_head")
    m.material("paint", (1, 1, 1))
    m.material("metal", GUNMETAL)
    m.cylinder("paint", (0, 0.0, 0), 0.36, 0.3, segments=10, radius_top=0.26)
    m.cylinder("metal", (0, 0.17, 0), 0.2, 0.04, segments=10)
    out.append(m)
    m = Model("cannon_barrel")
    m.material("metal", GUNMETAL)
    m.material("muzzle", DARK)
    m.cylinder("metal", (0, 0.02, 0.25), 0.11, 0.2, euler=(90, 0, 0), segments=10)
    m.cylinder("metal", (0, 0.02, 0.72), 0.07, 0.84, euler=(90, 0, 0), segments=10)
    m.cylinder("muzzle", (0, 0.02, CANNON_MUZZLE_Z - 0.08), 0.1, 0.16, euler=(90, 0, 0), segments=10)
    out.append(m)
    return out


def rocket_pod():
    """Six launch tubes in a painted box on a short stand; rests on y = 0, tubes along +z."""
    m = Model("rocket_pod")
    m.material("paint", (1, 1, 1))
    m.material("metal", GUNMETAL)
    m.material("tube", DARK)
    m.box("metal", (0, 0.15, 0), (0.3, 0.3, 0.3))
    m.box("paint", (0, 0.6, 0.1), (1.0, 0.6, 1.1))
    for x in (-0.3, 0.0, 0.3):
        for y in (0.45, 0.75):
            m.cylinder("tube", (x, y, 0.68), 0.11, 0.1, euler=(90, 0, 0), segments=8)
    return m


def enemies():
    out = []
    # Armoured truck: cab, plated box, big wheels drawn as separate models.
    m = Model("enemy_truck")
    m.material("paint", (1, 1, 1))
    m.material("armour", (0.24, 0.25, 0.22))
    m.material("glass", GLASS)
    m.material("lamp", (1.0, 0.35, 0.1))
    m.box("armour", (0, 0.75, 0), (2.3, 0.5, 5.4))
    m.prism("paint", (0, 0, 1.6), [(0.9, 1.0), (0.9, 2.0), (0.5, 2.4), (-1.1, 2.4), (-1.1, 1.0)], 2.3)
    m.box("glass", (0, 2.0, 2.5), (2.0, 0.45, 0.05))
    m.prism("paint", (0, 0, -1.0), [(1.4, 1.0), (1.4, 2.5), (-2.6, 2.5), (-2.6, 1.0)], 2.4)
    for z in (-2.2, -1.2, -0.2, 0.8):
        m.box("armour", (0, 2.55, z), (2.44, 0.1, 0.6))
    for x in (-0.8, 0.8):
        m.box("lamp", (x, 1.3, 2.55), (0.3, 0.16, 0.06))
    m.box("armour", (0, 0.9, 2.75), (2.4, 0.35, 0.3))
    out.append(m)
    # Raider buggy: open frame over a low tub.
    m = Model("enemy_buggy")
    m.material("paint", (1, 1, 1))
    m.material("frame", DARK)
    m.material("seat", (0.3, 0.2, 0.12))
    m.prism("paint", (0, 0, 0), [(1.9, 0.4), (1.9, 0.7), (0.9, 0.85), (-1.6, 0.85), (-1.9, 0.6), (-1.9, 0.4)], 1.6)
    for x in (-0.7, 0.7):
        m.box("frame", (x, 1.35, -0.2), (0.08, 0.08, 1.8))
        m.box("frame", (x, 1.1, 0.75), (0.08, 0.6, 0.08), euler=(-30, 0, 0))
        m.box("frame", (x, 1.1, -1.15), (0.08, 0.6, 0.08), euler=(30, 0, 0))
    m.box("frame", (0, 1.35, 0.65), (1.48, 0.08, 0.08))
    m.box("frame", (0, 1.35, -1.05), (1.48, 0.08, 0.08))
    m.box("seat", (0, 1.0, -0.4), (1.2, 0.3, 0.6))
    out.append(m)
    return out


def buildings():
    out = []
    specs = (("building_block", 12, 9, 10, "facade_brick", (0.55, 0.5, 0.48)),
             ("building_tower", 10, 28, 10, "facade_office", (0.42, 0.45, 0.5)),
             ("building_house", 8, 4.5, 7, "facade_plaster", (0.55, 0.26, 0.2)))
    for name, w, h, d, facade_tex, roof in specs:
        m = Model(name)
        m.material("wall", (1, 1, 1), facade_tex)
        m.material("roof", roof)
        m.material("base", (0.35, 0.34, 0.33))
        # One facade tile is 4 m wide and 3 m high (two window bays, one storey).
        m.box("wall", (0, h / 2 + 0.25, 0), (w, h - 0.5, d), uv_tile=(8, 3), faces="xXzZ")
        m.box("base", (0, 0.25, 0), (w + 0.2, 0.5, d + 0.2))
        if name == "building_house":
            m.prism("roof", (0, h, 0), [(-d / 2 - 0.3, 0), (d / 2 + 0.3, 0), (0, 2.5)], w + 0.4, axis="x")
        else:
            m.box("roof", (0, h + 0.1, 0), (w + 0.3, 0.2, d + 0.3))
            m.box("base", (w * 0.2, h + 0.8, -d * 0.15), (2.0, 1.2, 2.0))
        out.append(m)
    return out


def nature():
    out = []
    m = Model("tree_pine")
    m.material("bark", (0.36, 0.24, 0.14))
    m.material("needles", (0.16, 0.36, 0.2))
    m.cylinder("bark", (0, 0.9, 0), 0.22, 1.8, segments=6)
    for y, r, h in ((2.2, 1.8, 2.4), (3.6, 1.4, 2.1), (4.8, 0.9, 1.8)):
        m.cylinder("needles", (0, y, 0), r, h, segments=7, radius_top=0.0)
    out.append(m)
    m = Model("tree_round")
    m.material("bark", (0.4, 0.28, 0.18))
    m.material("leaves", (0.3, 0.5, 0.2))
    m.cylinder("bark", (0, 1.1, 0), 0.25, 2.2, segments=6)
    m.sphere("leaves", (0, 3.3, 0), (1.9, 1.7, 1.9), rings=4, segments=7, jitter=0.12, seed=3)
    m.sphere("leaves", (0.9, 2.8, 0.4), (1.1, 1.0, 1.1), rings=3, segments=6, jitter=0.1, seed=4)
    out.append(m)
    m = Model("bush")
    m.material("leaves", (0.26, 0.44, 0.18))
    m.sphere("leaves", (0, 0.5, 0), (1.0, 0.7, 1.0), rings=3, segments=6, jitter=0.15, seed=5)
    out.append(m)
    for i, (name, radii) in enumerate((("rock", (1.2, 0.8, 1.0)), ("rock_large", (2.6, 1.7, 2.1)))):
        m = Model(name)
        m.material("stone", (0.5, 0.48, 0.45))
        m.sphere("stone", (0, radii[1] * 0.55, 0), radii, rings=4, segments=7, jitter=0.22, seed=10 + i)
        out.append(m)
    return out


def props():
    out = []
    m = Model("drum")  # oil drum: the "Drum" impact group
    m.material("paint", (1, 1, 1))
    m.material("rim", (0.25, 0.25, 0.27))
    m.cylinder("paint", (0, 0.45, 0), 0.3, 0.9, segments=12)
    for y in (0.3, 0.6):
        m.cylinder("rim", (0, y, 0), 0.315, 0.04, segments=12)
    m.cylinder("rim", (0.15, 0.905, 0.1), 0.05, 0.02, segments=6)
    out.append(m)
    m = Model("crate")  # wooden crate: the "Wood" impact group
    m.material("wood", (1, 1, 1), "wood_planks")
    m.material("edge", (0.42, 0.28, 0.14))
    m.box("wood", (0, 0.5, 0), (1.0, 1.0, 1.0))
    for a in (45, -45):
        m.box("edge", (0, 0.5, 0.51), (0.12, 1.3, 0.03), euler=(0, 0, a))
        m.box("edge", (0, 0.5, -0.51), (0.12, 1.3, 0.03), euler=(0, 0, a))
    out.append(m)
    m = Model("pickup_health")
    m.material("case", (0.95, 0.95, 0.95))
    m.material("cross", (0.85, 0.1, 0.1))
    m.box("case", (0, 0.5, 0), (0.8, 0.5, 0.5))
    m.box("cross", (0, 0.5, 0.26), (0.45, 0.14, 0.02))
    m.box("cross", (0, 0.5, 0.26), (0.14, 0.4, 0.02))
    m.box("cross", (0, 0.76, 0), (0.45, 0.02, 0.14))
    m.box("cross", (0, 0.76, 0), (0.14, 0.02, 0.4))
    out.append(m)
    m = Model("pickup_coin")
    m.material("gold", (0.95, 0.75, 0.2))
    m.material("mark", (0.75, 0.52, 0.1))
    m.cylinder("gold", (0, 0.7, 0), 0.45, 0.1, euler=(90, 0, 0), segments=16)
    m.box("mark", (0, 0.7, 0.055), (0.12, 0.4, 0.02))
    out.append(m)
    m = Model("pickup_ammo")
    m.material("box", (0.3, 0.36, 0.2))
    m.material("brass", (0.85, 0.68, 0.3))
    m.box("box", (0, 0.25, 0), (0.9, 0.5, 0.5))
    for x in (-0.25, 0, 0.25):
        m.cylinder("brass", (x, 0.62, 0), 0.07, 0.26, segments=8, radius_top=0.03)
    out.append(m)
    return out


def train():
    out = []
    m = Model("train_engine")  # the "Train" impact group
    m.material("paint", (1, 1, 1))
    m.material("dark", DARK)
    m.material("glass", GLASS)
    m.material("lamp", LAMP)
    m.box("dark", (0, 0.55, 0), (2.6, 0.5, 11.5))
    m.box("paint", (0, 2.1, -1.0), (2.8, 2.6, 9.0))
    m.prism("paint", (0, 0, 4.3), [(-0.8, 0.8), (1.2, 0.8), (1.6, 2.0), (1.2, 3.7), (-0.8, 3.7)], 2.8)
    m.box("glass", (0, 3.05, 5.35), (2.3, 0.7, 0.05), euler=(-14, 0, 0))
    m.box("lamp", (0, 1.4, 5.87), (0.5, 0.3, 0.05))
    m.box("dark", (0, 3.5, -1.0), (2.4, 0.2, 8.0))
    for z in (-4.0, -2.5, 2.5, 4.0):
        for x in (-1.15, 1.15):
            m.cylinder("dark", (x, 0.45, z), 0.45, 0.2, euler=(0, 0, 90), segments=10)
    out.append(m)
    m = Model("train_wagon")
    m.material("paint", (1, 1, 1))
    m.material("dark", DARK)
    m.material("load", (0.45, 0.32, 0.2))
    m.box("dark", (0, 0.55, 0), (2.6, 0.5, 11.0))
    m.box("paint", (0, 1.9, 0), (2.8, 2.2, 10.5))
    for z in (-3.5, -1.2, 1.2, 3.5):
        m.box("dark", (0, 1.9, z), (2.84, 2.0, 0.12))
    for z in (-4.0, -2.5, 2.5, 4.0):
        for x in (-1.15, 1.15):
            m.cylinder("dark", (x, 0.45, z), 0.45, 0.2, euler=(0, 0, 90), segments=10)
    out.append(m)
    m = Model("rail_track")  # 12 m of track along z
    m.material("sleeper", (0.36, 0.27, 0.2))
    m.material("rail", (0.55, 0.55, 0.58))
    m.material("ballast", (0.45, 0.43, 0.4))
    m.box("ballast", (0, 0.1, 0), (3.6, 0.2, 12.0))
    for i in range(16):
        m.box("sleeper", (0, 0.25, -6 + 0.375 + i * 0.75), (2.8, 0.1, 0.3))
    for x in (-0.72, 0.72):
        m.box("rail", (x, 0.38, 0), (0.1, 0.16, 12.0))
    out.append(m)
    return out


def roads():
    out = []
    # One road texture repeat covers 8 m of length and the whole 8 m width.
    m = Model("road_straight")  # 8 m wide, 20 m long along z, centred, a hair above the ground
    m.material("asphalt", (1, 1, 1), "asphalt_road")
    m.material("kerb", (0.7, 0.68, 0.64))
    m.plane("asphalt", [(-4, 0.03, -10), (4, 0.03, -10), (4, 0.03, 10), (-4, 0.03, 10)],
            [(0, 0), (1, 0), (1, 2.5), (0, 2.5)])
    for x in (-4.2, 4.2):
        m.box("kerb", (x, 0.07, 0), (0.4, 0.14, 20.0))
    out.append(m)
    # A quarter bend of 90 degrees, turning right: enters along +z at the origin, leaves along +x.
    m = Model("road_curve")
    m.material("asphalt", (1, 1, 1), "asphalt_road")
    m.material("kerb", (0.7, 0.68, 0.64))
    radius, steps = 16.0, 8
    centre = (radius, 0)
    for i in range(steps):
        a0, a1 = math.pi * i / (2 * steps), math.pi * (i + 1) / (2 * steps)

        def at(a, r):
            return (centre[0] - r * math.cos(a), 0.03, r * math.sin(a))

        v0, v1 = 20 / 8 * i / steps * (radius * math.pi / 2) / 20, 20 / 8 * (i + 1) / steps * (radius * math.pi / 2) / 20
        m.plane("asphalt", [at(a0, radius + 4), at(a0, radius - 4), at(a1, radius - 4), at(a1, radius + 4)],
                [(0, v0), (1, v0), (1, v1), (0, v1)])
        for r in (radius + 4.2, radius - 4.2):
            p0, p1 = at(a0, r), at(a1, r)
            mid = ((p0[0] + p1[0]) / 2, 0.07, (p0[2] + p1[2]) / 2)
            length = math.dist((p0[0], p0[2]), (p1[0], p1[2]))
            heading = math.degrees(math.atan2(p1[0] - p0[0], p1[2] - p0[2]))
            m.box("kerb", mid, (0.4, 0.14, length + 0.05), euler=(0, heading, 0))
    out.append(m)
    m = Model("checkpoint_arch")  # spans a 10 m road; the car drives through along z
    m.material("paint", (1, 1, 1))
    m.material("banner", (1, 1, 1), "chequer")
    m.material("foot", (0.3, 0.3, 0.32))
    for x in (-5.4, 5.4):
        m.box("paint", (x, 2.6, 0), (0.5, 5.2, 0.5))
        m.box("foot", (x, 0.15, 0), (1.0, 0.3, 1.0))
    m.box("banner", (0, 5.0, 0), (11.3, 1.0, 0.35), uv_tile=(11.3 / 8, 1.0))
    out.append(m)
    m = Model("finish_line")  # a chequered strip across the road
    m.material("banner", (1, 1, 1), "chequer")
    m.plane("banner", [(-4, 0.04, -0.8), (4, 0.04, -0.8), (4, 0.04, 0.8), (-4, 0.04, 0.8)],
            [(0, 0), (1, 0), (1, 0.8), (0, 0.8)])
    out.append(m)
    m = Model("barrier")  # 4 m of roadside barrier
    m.material("paint", (1, 1, 1))
    m.material("post", (0.5, 0.5, 0.52))
    m.box("paint", (0, 0.7, 0), (0.15, 0.35, 4.0))
    for z in (-1.8, 0, 1.8):
        m.box("post", (0, 0.4, z), (0.12, 0.8, 0.12))
    out.append(m)
    m = Model("lamp_post")
    m.material("post", (0.35, 0.36, 0.38))
    m.material("lamp", LAMP)
    m.cylinder("post", (0, 3.0, 0), 0.1, 6.0, segments=6)
    m.box("post", (0, 6.0, 0.7), (0.12, 0.12, 1.5))
    m.box("lamp", (0, 5.9, 1.35), (0.35, 0.12, 0.5))
    out.append(m)
    return out


def humanoid():
    """A figure made of limbs for the showcase: each limb hangs from its joint at the origin,
    so turning a limb's object about x swings it like a shoulder or a hip."""
    out = []
    skin = (0.78, 0.66, 0.5)
    cloth = (0.82, 0.78, 0.66)   # the showcase's figures are wrapped in linen
    m = Model("humanoid_torso")  # hips at the origin, shoulders at y = 0.62
    m.material("paint", cloth)
    m.material("belt", (0.36, 0.26, 0.16))
    m.prism("paint", (0, 0, 0), [(-0.13, 0.0), (0.13, 0.0), (0.17, 0.62), (-0.15, 0.62)], 0.5)
    m.box("belt", (0, 0.05, 0), (0.52, 0.1, 0.3))
    out.append(m)
    m = Model("humanoid_head")  # neck at the origin
    m.material("paint", cloth)
    m.material("eyes", (0.1, 0.08, 0.06))
    m.cylinder("paint", (0, 0.05, 0), 0.07, 0.1, segments=6)
    m.sphere("paint", (0, 0.22, 0), (0.13, 0.15, 0.14), rings=4, segments=8)
    for x in (-0.05, 0.05):
        m.box("eyes", (x, 0.24, 0.125), (0.04, 0.025, 0.02))
    out.append(m)
    m = Model("humanoid_arm")  # shoulder at the origin, hanging down
    m.material("paint", cloth)
    m.material("skin", skin)
    m.box("paint", (0, -0.16, 0), (0.12, 0.32, 0.12))
    m.box("paint", (0, -0.46, 0), (0.1, 0.3, 0.1))
    m.box("skin", (0, -0.66, 0), (0.09, 0.1, 0.06))
    out.append(m)
    m = Model("humanoid_leg")  # hip at the origin, foot on y = -0.9
    m.material("paint", cloth)
    m.material("boot", (0.24, 0.18, 0.12))
    m.box("paint", (0, -0.22, 0), (0.16, 0.44, 0.16))
    m.box("paint", (0, -0.62, 0), (0.13, 0.4, 0.13))
    m.box("boot", (0, -0.86, 0.05), (0.14, 0.08, 0.24))
    out.append(m)
    m = Model("weapon_sword")  # grip at the origin, blade along +y
    m.material("steel", CHROME)
    m.material("grip", (0.3, 0.2, 0.1))
    m.box("grip", (0, 0.05, 0), (0.04, 0.16, 0.04))
    m.box("steel", (0, 0.14, 0), (0.22, 0.03, 0.05))
    m.prism("steel", (0, 0, 0), [(-0.035, 0.15), (0.035, 0.15), (0.035, 0.8), (0.0, 0.88), (-0.035, 0.8)],
            0.015, axis="z")
    out.append(m)
    m = Model("weapon_shield")
    m.material("paint", (0.55, 0.2, 0.15))
    m.material("boss", CHROME)
    m.cylinder("paint", (0, 0, 0), 0.3, 0.05, euler=(90, 0, 0), segments=10)
    m.cylinder("boss", (0, 0, 0.04), 0.08, 0.05, euler=(90, 0, 0), segments=8)
    out.append(m)
    return out


def all_models():
    return cars() + wheels() + turrets() + enemies() + buildings() + nature() + props() + train() + roads() + humanoid()


def files():
    out = {}
    for m in all_models():
        out[m.name + ".obj"] = m.obj_text().encode()
        out[m.name + ".mtl"] = m.mtl_text().encode()
    for name, (w, h, rows) in textures().items():
        out[os.path.join("textures", name + ".png")] = png_bytes(w, h, rows)
    return out


def main():
    check = "--check" in sys.argv[1:]
    wanted = files()
    stale = []
    for rel, data in sorted(wanted.items()):
        path = os.path.join(ROOT, rel)
        if check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(rel)
            except OSError:
                stale.append(rel)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    if check:
        if stale:
            print("assets/models differs from scripts/make_models.py: " + ", ".join(stale))
            return 1
        return 0
    print(f"wrote {len(wanted)} files into assets/models")
    return 0


if __name__ == "__main__":
    sys.exit(main())
