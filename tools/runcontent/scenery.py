"""The world beside the road: the themes a song is run in (sky, light, fog, ground and the props
that stand along the road) and the low-poly props themselves.

Writes, under the resources root:
  Meshes/<prop part>.json             low-poly meshes (meshes.py)
  Materials/scn_<theme>_<role>.json   the themes' materials
  Prefab/Scenery/<theme>/<prop>.json  props: a root (its +x faces the road) with mesh children
  Themes/<theme>.json                 what the run's Scenery component applies and places
  Textures/ground_detail.png          a tileable grey pattern the grounds are tinted over

Colours keep clear of the two obstacle colours (orange: lean left, blue: lean right), so that
nothing beside the road can be taken for an obstacle; the look test checks every material.
"""
import math
import random
import struct
import zlib

from meshes import ball, box, mesh_json, prism, wedge, Part

THEMES = ["dusk", "neon", "meadow", "desert", "snow"]


# ---- meshes ---------------------------------------------------------------------------------

def pine_crown():
    return [prism(7, 1.5, 2.2, 0.0, y0=1.0), prism(7, 1.15, 1.9, 0.0, y0=2.0, phase=0.4),
            prism(7, 0.8, 1.6, 0.0, y0=2.9, phase=0.8)]


def tree_crown():
    return [ball(1.35, 11, squash=0.9).moved(0, 2.6, 0), ball(0.9, 12, squash=0.85).moved(0.55, 3.3, 0.3),
            ball(0.8, 13, squash=0.9).moved(-0.6, 2.3, -0.4)]


def cactus():
    trunk = prism(8, 0.32, 3.4, 0.27)
    cap = ball(0.3, 21, rough=0.05, squash=0.8).moved(0, 3.4, 0)
    arm_l = [box(0.9, 0.42, 0.42, -0.55, 1.5, 0), prism(8, 0.22, 1.2, 0.18, y0=1.45).moved(-0.95, 0, 0)]
    arm_r = [box(0.8, 0.38, 0.38, 0.5, 2.1, 0), prism(8, 0.2, 0.9, 0.17, y0=2.05).moved(0.85, 0, 0)]
    return [trunk, cap] + arm_l + arm_r


def tower(height, seed):
    rng = random.Random(seed)
    w = rng.uniform(5.0, 7.0)
    parts = [box(w, height, w, 0, height / 2, 0)]
    top = box(w * 0.7, height * 0.12, w * 0.7, 0, height * 1.06, 0)
    parts.append(top)
    if rng.random() < 0.6:
        parts.append(box(0.2, height * 0.25, 0.2, w * 0.15, height * 1.12 + height * 0.125, 0))  # an aerial
    return parts, w


def tower_windows(height, w, seed):
    """Rows of lit window strips on the three faces the road sees (+x, -z and +z)."""
    rng = random.Random(seed)
    parts = []
    rows = int(height / 2.2)
    for r in range(rows):
        y = 1.6 + r * 2.2
        if y > height - 1.0 or rng.random() < 0.2:
            continue
        parts.append(box(0.08, 0.6, w * 0.8, w / 2 + 0.04, y, 0))
        parts.append(box(w * 0.8, 0.6, 0.08, 0, y, -w / 2 - 0.04))
        parts.append(box(w * 0.8, 0.6, 0.08, 0, y, w / 2 + 0.04))
    return parts


def lamp_pole():
    # Stands at the road's side; the arm reaches over the road (+x).
    return [prism(6, 0.1, 5.2, 0.08), box(1.5, 0.1, 0.1, 0.7, 5.15, 0), box(0.3, 0.3, 0.3, 0, 0.15, 0)]


def lamp_head():
    return [box(0.62, 0.16, 0.34, 1.3, 5.02, 0)]


def billboard_frame():
    return [box(0.22, 3.2, 0.22, 0, 1.6, -1.8), box(0.22, 3.2, 0.22, 0, 1.6, 1.8),
            box(0.3, 2.6, 5.0, -0.05, 4.4, 0)]


def billboard_face():
    return [box(0.06, 2.2, 4.6, 0.13, 4.4, 0)]


def fence():
    # One span of four units along the road.
    return [box(0.16, 1.1, 0.16, 0, 0.55, -2), box(0.16, 1.1, 0.16, 0, 0.55, 2), box(0.08, 0.12, 4.1, 0, 0.55, 0),
            box(0.08, 0.12, 4.1, 0, 0.9, 0)]


def house_walls():
    return [box(4.0, 2.6, 5.0, 0, 1.3, 0), box(0.9, 1.4, 0.9, 0.6, 3.6, 1.4)]  # walls and a chimney


def house_roof():
    # A gable along z: a triangular prism.
    pts = [(-2.4, 2.6, -2.8), (2.4, 2.6, -2.8), (0, 4.2, -2.8), (-2.4, 2.6, 2.8), (2.4, 2.6, 2.8), (0, 4.2, 2.8)]
    tris = [(0, 1, 2), (3, 5, 4), (0, 3, 4), (0, 4, 1), (0, 2, 5), (0, 5, 3), (1, 4, 5), (1, 5, 2)]
    return [Part(pts, tris).outward()]


def house_door():
    return [box(0.06, 1.5, 0.9, 2.02, 0.75, 0.8), box(0.06, 0.7, 0.8, 2.02, 1.6, -1.2)]


def butte(seed):
    rng = random.Random(seed)
    parts = [prism(7, 4.0, 5.5, 3.1, phase=rng.uniform(0, 1))]
    parts.append(prism(6, 2.6, 2.2, 2.2, y0=5.5, phase=rng.uniform(0, 1)).moved(rng.uniform(-0.8, 0.8), 0, 0))
    parts.append(prism(6, 1.8, 2.0, 1.3).moved(3.4, 0, 1.5))
    return parts


def snowman():
    return [ball(0.75, 31, rough=0.06).moved(0, 0.65, 0), ball(0.55, 32, rough=0.06).moved(0, 1.6, 0),
            ball(0.38, 33, rough=0.06).moved(0, 2.3, 0)]


def snowman_nose():
    return [prism(5, 0.07, 0.4, 0.0).turned_z(-90).moved(0.36, 2.3, 0)]


def road_edges():
    # Two thin glowing strips along the road's edges, one piece every 6 units (4.8 long).
    return [box(0.14, 0.05, 4.8, -3.55, 0.09, 0), box(0.14, 0.05, 4.8, 3.55, 0.09, 0)]


MESHES = {
    "pine_trunk": lambda: [prism(6, 0.22, 1.4, 0.16)],
    "pine_crown": pine_crown,
    "pine_cap": lambda: [prism(7, 0.55, 0.75, 0.0, y0=3.75, phase=0.8), prism(7, 1.2, 0.35, 0.95, y0=2.0, phase=0.4)],
    "tree_trunk": lambda: [prism(5, 0.2, 1.9, 0.13)],
    "tree_crown": tree_crown,
    "bush": lambda: [ball(0.75, 41, squash=0.7).moved(0, 0.45, 0), ball(0.5, 42, squash=0.75).moved(0.5, 0.35, 0.4)],
    "rock": lambda: [ball(0.9, 51, rough=0.28, squash=0.62).moved(0, 0.3, 0)],
    "boulder": lambda: [ball(2.0, 52, rough=0.25, squash=0.7, subdivide=True).moved(0, 0.9, 0),
                        ball(1.0, 53, rough=0.3, squash=0.7).moved(1.8, 0.3, 1.2)],
    "cactus": cactus,
    "butte": lambda: butte(61),
    "lamp_pole": lamp_pole,
    "lamp_head": lamp_head,
    "billboard_frame": billboard_frame,
    "billboard_face": billboard_face,
    "fence": fence,
    "house_walls": house_walls,
    "house_roof": house_roof,
    "house_door": house_door,
    "snowman": snowman,
    "snowman_nose": snowman_nose,
    "road_edges": road_edges,
}
TOWERS = {"tower_a": (16.0, 71), "tower_b": (24.0, 72), "tower_c": (34.0, 73)}


def write_meshes(write):
    for name, make in MESHES.items():
        write(f"Meshes/{name}.json", mesh_json(*make()))
    for name, (h, seed) in TOWERS.items():
        parts, w = tower(h, seed)
        write(f"Meshes/{name}.json", mesh_json(*parts))
        write(f"Meshes/{name}_windows.json", mesh_json(*tower_windows(h, w, seed + 100)))


# ---- the themes -----------------------------------------------------------------------------
# Each theme: the sky (horizon = fog colour, so the far road melts into it), the light, the
# ground's tint, the materials its props wear and the props' placing rules. A rule places its
# template once per slot of `every` road units (moved by up to `jitter`), `near` to `far` units
# from the road's middle on its side(s), with probability `chance`, scaled between `scale`.
# `face` turns the prop's +x to the road (lamps, fences, buildings); else a random turn.

def rule(template, every, near, far, side="both", jitter=0.0, chance=1.0, scale=(1.0, 1.0), face=False):
    return {"template": template, "every": every, "near": near, "far": far, "side": side, "jitter": jitter,
            "chance": chance, "scale": list(scale), "face": face}


LAMP = lambda: rule("lamp", 36, 4.7, 4.7, "both", face=True)
EDGE = "Prefab/Road/edges"

THEME_DATA = {
    "dusk": {
        "sky": {"zenith": [0.30, 0.20, 0.44], "horizon": [0.86, 0.52, 0.46], "stars": 0.15,
                "sun": {"direction": [0.05, 0.095, 1.0], "color": [1.0, 0.9, 0.68], "size": 2.4, "glow": 0.45},
                "layers": [{"shape": "hills", "color": [0.58, 0.36, 0.50, 0.75], "height": 0.0, "relief": 4.0,
                            "frequency": 5, "seed": 1.3},
                           {"shape": "hills", "color": [0.36, 0.25, 0.37, 1.0], "height": -0.2, "relief": 2.6,
                            "frequency": 11, "seed": 4.1}]},
        "light": {"color": [1.0, 0.74, 0.52], "intensity": 1.05}, "ambient": [0.46, 0.38, 0.50],
        "materials": {"ground": {"color": [0.40, 0.46, 0.30]}, "trunk": {"color": [0.36, 0.24, 0.20]},
                      "pine": {"color": [0.20, 0.36, 0.27]}, "leaf": {"color": [0.45, 0.52, 0.26]},
                      "rock": {"color": [0.55, 0.47, 0.52]}, "pole": {"color": [0.22, 0.19, 0.26]},
                      "lamp": {"color": [0.80, 0.72, 0.50], "unlit": True}, "edge": {"color": [0.95, 0.80, 0.85]}},
        "props": {"pine": [("pine_trunk", "trunk"), ("pine_crown", "pine")],
                  "tree": [("tree_trunk", "trunk"), ("tree_crown", "leaf")],
                  "rock": [("rock", "rock")], "boulder": [("boulder", "rock")]},
        "rules": [LAMP(), rule("pine", 9, 7, 14, jitter=4, chance=0.8, scale=(0.8, 1.4)),
                  rule("tree", 13, 9, 22, jitter=6, chance=0.7, scale=(0.8, 1.3)),
                  rule("pine", 11, 16, 40, jitter=5, chance=0.9, scale=(1.2, 2.0)),
                  rule("rock", 17, 5.6, 10, jitter=7, chance=0.6, scale=(0.6, 1.3)),
                  rule("boulder", 47, 14, 30, jitter=15, chance=0.5, scale=(0.8, 1.4))],
    },
    "neon": {
        "sky": {"zenith": [0.05, 0.03, 0.13], "horizon": [0.40, 0.16, 0.42], "stars": 0.8,
                "sun": {"direction": [0.06, 0.1, 1.0], "color": [0.96, 0.93, 1.0], "size": 1.6, "glow": 0.25,
                        "moon": True},
                "layers": [{"shape": "skyline", "color": [0.24, 0.11, 0.30, 0.8], "height": 0.0, "relief": 5.0,
                            "frequency": 46, "seed": 2.0, "lights": [1.0, 0.84, 0.50, 0.3]},
                           {"shape": "skyline", "color": [0.11, 0.06, 0.17, 1.0], "height": 0.0, "relief": 6.5,
                            "frequency": 24, "seed": 7.0, "lights": [1.0, 0.40, 0.78, 0.22]}]},
        "light": {"color": [0.86, 0.72, 1.0], "intensity": 0.9}, "ambient": [0.30, 0.22, 0.42],
        "materials": {"ground": {"color": [0.20, 0.16, 0.24]}, "tower": {"color": [0.20, 0.17, 0.28]},
                      "window": {"color": [0.55, 0.18, 0.40], "emission": [0.35, 0.08, 0.25]},
                      "pole": {"color": [0.28, 0.26, 0.34]},
                      "lamp": {"color": [0.75, 0.25, 0.68], "unlit": True},
                      "sign": {"color": [0.45, 0.75, 0.22], "unlit": True},
                      "frame": {"color": [0.16, 0.14, 0.20]}, "edge": {"color": [0.95, 0.35, 0.80]}},
        "props": {"tower_a": [("tower_a", "tower"), ("tower_a_windows", "window")],
                  "tower_b": [("tower_b", "tower"), ("tower_b_windows", "window")],
                  "tower_c": [("tower_c", "tower"), ("tower_c_windows", "window")],
                  "billboard": [("billboard_frame", "frame"), ("billboard_face", "sign")]},
        "rules": [LAMP(), rule("tower_a", 14, 12, 16, jitter=3, chance=0.7, face=True, scale=(0.9, 1.2)),
                  rule("tower_b", 19, 17, 26, jitter=4, chance=0.7, face=True, scale=(0.9, 1.3)),
                  rule("tower_c", 23, 26, 40, jitter=6, chance=0.8, face=True, scale=(0.9, 1.4)),
                  rule("billboard", 61, 7.5, 7.5, jitter=10, chance=0.8, face=True)],
    },
    "meadow": {
        "sky": {"zenith": [0.46, 0.68, 0.84], "horizon": [0.82, 0.89, 0.86], "stars": 0.0,
                "sun": {"direction": [0.05, 0.11, 1.0], "color": [1.0, 1.0, 0.92], "size": 2.0, "glow": 0.35},
                "layers": [{"shape": "hills", "color": [0.50, 0.66, 0.60, 0.65], "height": 0.0, "relief": 4.0,
                            "frequency": 6, "seed": 0.7},
                           {"shape": "hills", "color": [0.38, 0.58, 0.34, 1.0], "height": -0.2, "relief": 2.2,
                            "frequency": 13, "seed": 3.3}]},
        "light": {"color": [1.0, 0.97, 0.90], "intensity": 1.0}, "ambient": [0.56, 0.58, 0.62],
        "materials": {"ground": {"color": [0.48, 0.66, 0.32]}, "trunk": {"color": [0.46, 0.33, 0.24]},
                      "leaf": {"color": [0.30, 0.56, 0.26]}, "bush": {"color": [0.38, 0.62, 0.30]},
                      "wood": {"color": [0.66, 0.54, 0.42]}, "rock": {"color": [0.62, 0.62, 0.60]},
                      "wall": {"color": [0.95, 0.92, 0.84]}, "roof": {"color": [0.70, 0.22, 0.24]},
                      "door": {"color": [0.35, 0.25, 0.22]},
                      "pole": {"color": [0.35, 0.36, 0.38]}, "lamp": {"color": [0.85, 0.85, 0.72], "unlit": True},
                      "edge": {"color": [1.0, 1.0, 0.92]}},
        "props": {"tree": [("tree_trunk", "trunk"), ("tree_crown", "leaf")], "bush": [("bush", "bush")],
                  "fence": [("fence", "wood")], "rock": [("rock", "rock")],
                  "house": [("house_walls", "wall"), ("house_roof", "roof"), ("house_door", "door")]},
        "rules": [LAMP(), rule("fence", 4, 6.2, 6.2, face=True),
                  rule("tree", 12, 9, 20, jitter=5, chance=0.75, scale=(0.8, 1.4)),
                  rule("tree", 15, 20, 45, jitter=7, chance=0.85, scale=(1.1, 1.8)),
                  rule("bush", 7, 7.5, 12, jitter=3, chance=0.6, scale=(0.7, 1.3)),
                  rule("rock", 23, 8, 15, jitter=8, chance=0.5, scale=(0.5, 1.0)),
                  rule("house", 83, 15, 22, jitter=20, chance=0.7, face=True)],
    },
    "desert": {
        "sky": {"zenith": [0.60, 0.55, 0.72], "horizon": [0.94, 0.80, 0.62], "stars": 0.0,
                "sun": {"direction": [0.04, 0.11, 1.0], "color": [1.0, 0.98, 0.88], "size": 2.2, "glow": 0.4},
                "layers": [{"shape": "mesas", "color": [0.78, 0.55, 0.48, 0.7], "height": 0.0, "relief": 4.5,
                            "frequency": 7, "seed": 5.0},
                           {"shape": "mesas", "color": [0.60, 0.36, 0.32, 1.0], "height": -0.2, "relief": 3.5,
                            "frequency": 12, "seed": 9.0}]},
        "light": {"color": [1.0, 0.92, 0.78], "intensity": 1.05}, "ambient": [0.58, 0.50, 0.52],
        "materials": {"ground": {"color": [0.86, 0.74, 0.55]}, "cactus": {"color": [0.34, 0.54, 0.32]},
                      "rock": {"color": [0.70, 0.46, 0.40]}, "stone": {"color": [0.78, 0.66, 0.58]},
                      "bush": {"color": [0.58, 0.54, 0.38]}, "pole": {"color": [0.40, 0.34, 0.32]},
                      "lamp": {"color": [0.85, 0.82, 0.70], "unlit": True}, "edge": {"color": [1.0, 0.96, 0.90]}},
        "props": {"cactus": [("cactus", "cactus")], "rock": [("rock", "stone")], "boulder": [("boulder", "rock")],
                  "butte": [("butte", "rock")], "bush": [("bush", "bush")]},
        "rules": [LAMP(), rule("cactus", 11, 6.5, 16, jitter=4, chance=0.7, scale=(0.7, 1.3)),
                  rule("bush", 8, 6, 14, jitter=3, chance=0.5, scale=(0.4, 0.8)),
                  rule("rock", 13, 6, 12, jitter=5, chance=0.6, scale=(0.6, 1.2)),
                  rule("boulder", 29, 12, 24, jitter=10, chance=0.6, scale=(0.8, 1.5)),
                  rule("butte", 53, 28, 50, jitter=18, chance=0.8, scale=(1.0, 2.0))],
    },
    "snow": {
        "sky": {"zenith": [0.36, 0.38, 0.60], "horizon": [0.80, 0.80, 0.90], "stars": 0.35,
                "sun": {"direction": [0.05, 0.1, 1.0], "color": [1.0, 0.94, 0.86], "size": 2.4, "glow": 0.35},
                "layers": [{"shape": "peaks", "color": [0.64, 0.65, 0.80, 0.8], "height": 0.5, "relief": 10.0,
                            "frequency": 6, "seed": 0.3},
                           {"shape": "peaks", "color": [0.47, 0.49, 0.64, 1.0], "height": 0.0, "relief": 5.0,
                            "frequency": 11, "seed": 0.61}]},
        "light": {"color": [1.0, 0.95, 0.90], "intensity": 0.85}, "ambient": [0.60, 0.62, 0.72],
        "materials": {"ground": {"color": [0.90, 0.91, 0.96]}, "trunk": {"color": [0.32, 0.24, 0.22]},
                      "pine": {"color": [0.17, 0.33, 0.30]}, "snow": {"color": [0.96, 0.97, 1.0]},
                      "rock": {"color": [0.48, 0.48, 0.55]}, "coal": {"color": [0.10, 0.10, 0.12]},
                      "carrot": {"color": [0.86, 0.25, 0.15]},
                      "pole": {"color": [0.26, 0.26, 0.32]}, "lamp": {"color": [0.85, 0.78, 0.62], "unlit": True},
                      "edge": {"color": [0.90, 0.72, 1.0]}},
        "props": {"pine": [("pine_trunk", "trunk"), ("pine_crown", "pine"), ("pine_cap", "snow")],
                  "rock": [("rock", "rock")], "boulder": [("boulder", "rock")],
                  "snowman": [("snowman", "snow"), ("snowman_nose", "carrot")]},
        "rules": [LAMP(), rule("pine", 8, 6.5, 14, jitter=3, chance=0.8, scale=(0.8, 1.5)),
                  rule("pine", 10, 14, 42, jitter=5, chance=0.9, scale=(1.2, 2.2)),
                  rule("rock", 19, 6, 12, jitter=6, chance=0.5, scale=(0.6, 1.2)),
                  rule("boulder", 41, 12, 26, jitter=12, chance=0.5),
                  rule("snowman", 97, 7.5, 9, jitter=30, chance=0.7, face=True)],
    },
}
# Every theme's lamps share the pole and head meshes; the road's edges glow in the theme's colour.
for _t in THEME_DATA.values():
    _t["props"]["lamp"] = [("lamp_pole", "pole"), ("lamp_head", "lamp")]

SHAPES = {"hills": 0, "skyline": 1, "peaks": 2, "mesas": 3}
FOG_START, FOG_END = 30, 170


def mat_name(theme, role):
    """A material's name as the game's asset loader takes it (under Materials/)."""
    return f"scn_{theme}_{role}"


def theme_materials():
    """Every theme material by file name, with its values (the ground textured)."""
    out = {}
    for theme, t in THEME_DATA.items():
        for role, values in t["materials"].items():
            v = dict(values)
            if role == "ground":
                v["texture"] = "Textures/ground_detail"
                v["worldTiling"] = 14
            out[f"scn_{theme}_{role}"] = v
    return out


def write_themes(write, mesh_node):
    for theme, t in THEME_DATA.items():
        for prop, parts in t["props"].items():
            children = [mesh_node(part.title().replace("_", ""), f"Meshes/{part}", "Materials/" + mat_name(theme, role))
                        for part, role in parts]
            write(f"Prefab/Scenery/{theme}/{prop}.json", {"name": prop, "children": children})
        sky = t["sky"]
        layers = []
        for l in sky["layers"]:
            layer = dict(l)
            layer["shape"] = SHAPES[l["shape"]]
            layers.append(layer)
        pulse = [{"material": mat_name(theme, "lamp"), "on": "note", "glow": 0.9},
                 {"material": mat_name(theme, "edge"), "on": "beat", "glow": 0.8},
                 {"material": "lane_mark", "on": "beat", "glow": 0.5}]
        if "window" in t["materials"]:
            pulse.append({"material": mat_name(theme, "window"), "on": "beat", "glow": 0.7})
        if "sign" in t["materials"]:
            pulse.append({"material": mat_name(theme, "sign"), "on": "note", "glow": 0.8})
        rules = []
        for r in t["rules"]:
            rr = dict(r)
            rr["template"] = f"Scenery/{theme}/{r['template']}"  # under Prefab/
            rules.append(rr)
        write(f"Themes/{theme}.json", {
            "name": theme,
            "fog": sky["horizon"], "fogStart": FOG_START, "fogEnd": FOG_END,
            "ambient": t["ambient"], "light": t["light"],
            "sky": {"zenith": sky["zenith"], "horizon": sky["horizon"], "stars": sky["stars"],
                    "sunDirection": sky["sun"]["direction"], "sunColor": sky["sun"]["color"],
                    "sunSize": sky["sun"]["size"], "sunGlow": sky["sun"]["glow"],
                    "moon": sky["sun"].get("moon", False), "layers": layers},
            "ground": mat_name(theme, "ground"),
            "edges": mat_name(theme, "edge"),
            "pulse": pulse,
            "props": rules,
        })


# ---- the ground's pattern -------------------------------------------------------------------

def _png(width, height, rows):
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ground_detail(size=128):
    """Tileable soft blotches (value noise of two scales, wrapped) with fine speckle, grey around
    0.9 so the material's colour stays the ground's colour on average."""
    rng = random.Random(7)
    def grid(n):
        return [[rng.random() for _ in range(n)] for _ in range(n)]
    coarse, mid = grid(4), grid(16)
    def sample(g, u, v):
        n = len(g)
        x, y = u * n, v * n
        x0, y0 = int(math.floor(x)) % n, int(math.floor(y)) % n
        fx, fy = x - math.floor(x), y - math.floor(y)
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        a, b = g[y0][x0], g[y0][(x0 + 1) % n]
        c, d = g[(y0 + 1) % n][x0], g[(y0 + 1) % n][(x0 + 1) % n]
        return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            u, v = i / size, j / size
            n = 0.6 * sample(coarse, u, v) + 0.4 * sample(mid, u, v)
            speck = rng.random()
            g = 0.80 + 0.22 * n + (0.05 if speck > 0.93 else 0.0) - (0.05 if speck < 0.05 else 0.0)
            g = max(0, min(255, int(round(g * 235))))
            row += [g, g, g]
        rows.append(row)
    return _png(size, size, rows)
