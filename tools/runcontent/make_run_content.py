#!/usr/bin/env python3
"""Writes the run scene, its object templates (road, vehicle, triggers, coins, roadside cars,
obstacles, effects), their materials and meshes, and the themes with their scenery (scenery.py)
under assets/Resources. Run from anywhere; the output is committed."""
import json, os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenery  # noqa: E402

# TILTRUN_RUNCONTENT_OUT writes elsewhere (the test that the committed content is the script's).
ROOT = os.environ.get("TILTRUN_RUNCONTENT_OUT") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "Resources")

def write(rel, obj):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(obj, f, indent=1)
        f.write("\n")


def write_bytes(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)

# The look: materials by name (Materials/<name>.json), shared by every object that shows them,
# so the renderer draws each mesh and material pair in one instanced batch.
MATERIALS = {
    "road": {"color": [0.20, 0.20, 0.26]},
    "lane_mark": {"color": [0.95, 0.92, 0.80], "emission": [0.15, 0.14, 0.10]},
    "ground": {"color": [0.34, 0.42, 0.28]},  # dusky grass: lighter than the asphalt, warmer than the sky
    "car_paint": {"color": [0.86, 0.12, 0.22]},  # the first skin's paint (cherry)
    "car_glass": {"color": [0.16, 0.20, 0.32], "emission": [0.05, 0.07, 0.12]},
    "tyre": {"color": [0.08, 0.08, 0.10]},
    "tail_light": {"color": [1.0, 0.1, 0.1], "emission": [0.9, 0.05, 0.05], "unlit": True},
    "head_light": {"color": [1.0, 0.95, 0.75], "unlit": True},
    # Lemon gold: bright and warm, but no orange (orange means lean left).
    "coin": {"color": [1.0, 0.92, 0.30], "emission": [0.30, 0.26, 0.02]},
    # Roadside cars in colours of their own, none near the obstacles' orange or blue.
    "ai_car_plum": {"color": [0.58, 0.30, 0.62]},
    "ai_car_teal": {"color": [0.15, 0.75, 0.70]},
    "ai_car_cream": {"color": [0.92, 0.86, 0.70]},
    # Obstacles wear the colour of the side to lean, a pair colour-blind players tell apart
    # (orange and blue, far apart in lightness too, so they differ in greyscale); white chevrons
    # point to the side to lean and steel is the moving machinery.
    "obs_lean_left": {"color": [0.90, 0.60, 0.0], "emission": [0.12, 0.07, 0.0]},
    "obs_lean_right": {"color": [0.15, 0.50, 1.0], "emission": [0.02, 0.06, 0.12]},
    "obs_chevron": {"color": [1.0, 1.0, 1.0], "unlit": True},
    "obs_steel": {"color": [0.55, 0.58, 0.66]},
    "obs_blade": {"color": [0.85, 0.88, 0.95], "emission": [0.15, 0.15, 0.2]},
    "obs_dark": {"color": [0.24, 0.24, 0.30]},
    "spark": {"color": [1.0, 0.9, 0.5], "unlit": True},
    "road_edge": {"color": [0.95, 0.9, 0.85]},
    # The finish gate: a chequered banner over the road's end and a chequered line across it.
    "finish_white": {"color": [0.97, 0.97, 0.97], "emission": [0.35, 0.35, 0.35]},
    "finish_black": {"color": [0.06, 0.06, 0.08]},
    "finish_post": {"color": [0.85, 0.12, 0.22], "emission": [0.10, 0.01, 0.02]},
    "confetti": {"color": [1.0, 1.0, 1.0], "unlit": True},
}
MATERIALS.update(scenery.theme_materials())
for mat, values in MATERIALS.items():
    write(f"Materials/{mat}.json", values)

def mesh(mesh_name, mat):
    assert mat in MATERIALS, mat
    return [{"type": "MeshFilter", "mesh": mesh_name}, {"type": "MeshRenderer", "material": f"Materials/{mat}"}]

def look(name, mat, pos=(0, 0, 0), scale=(1, 1, 1), mesh_name="Cube", euler=None, **extra):
    n = {"name": name, "position": list(pos), "scale": list(scale), "components": mesh(mesh_name, mat)}
    if euler is not None:
        n["euler"] = list(euler)
    n.update(extra)
    return n

def box(name, pos, size, tag="Obs", trigger=False, mat=None, model=None, **extra):
    n = {"name": name, "tag": tag, "position": pos,
         "components": [{"type": "BoxCollider", "size": size, "isTrigger": trigger}]}
    if model:
        # A model of its own, made to fill the collider (see OBSTACLE_MESHES).
        n["children"] = [model]
    elif mat:
        # The visible box is exactly the collider, so what the player sees is what hits; its edges
        # are bevelled (a unit mesh scaled to the box).
        n["children"] = [look("Look", mat, scale=size, mesh_name="Meshes/obs_panel")]
    n.update(extra)
    return n


# The obstacles' own models, each inside the collider of the part it shows.
import meshes as M  # noqa: E402


def saw_blade():
    # A toothed disc, 0.8 across and 0.1 thick, spinning about its own axis (y).
    teeth = []
    for i in range(14):
        a = 2 * 3.14159265 * i / 14
        tooth = M.Part([(0.3, -0.04, -0.07), (0.3, 0.04, -0.07), (0.3, -0.04, 0.07), (0.3, 0.04, 0.07),
                        (0.4, -0.04, 0.05), (0.4, 0.04, 0.05)],
                       [(0, 1, 3), (0, 3, 2), (0, 4, 5), (0, 5, 1), (2, 3, 5), (2, 5, 4), (0, 2, 4), (1, 5, 3)]).outward()
        teeth.append(tooth.turned_y(-a * 180 / 3.14159265))
    return teeth


def saw_disc():
    return [M.prism(14, 0.33, 0.08, y0=-0.04), M.prism(8, 0.09, 0.12, y0=-0.06)]


def rotor_blades():
    # A hub and two blades pitched against each other, 2.6 tip to tip.
    blade = M.bevel_box(1.1, 0.14, 0.36, 0.04)
    return [blade.turned_x(14).moved(0.75, 0, 0), blade.turned_x(-14).moved(-0.75, 0, 0)]


def hammer_head():
    # A mallet's head along y, 0.5 across, 0.8 deep and 1 long, with a ring at each end.
    body = M.prism(10, 0.22, 0.84, y0=-0.42).scaled(1, 1, 1.6)
    rings = [M.prism(10, 0.25, 0.08, y0=y).scaled(1, 1, 1.6) for y in (-0.5, 0.42)]
    return [body] + rings


def wrecking_ball():
    return [M.ball(0.55, 7, rough=0.0, subdivide=True), M.prism(8, 0.14, 0.2, y0=0.48)]


def chain():
    # Links along y, turned in turn, 2.8 long.
    links = []
    for i in range(10):
        link = M.bevel_box(0.05, 0.3, 0.16, 0.02, cy=-1.4 + 0.14 + i * 0.28)
        links.append(link.turned_y(90) if i % 2 else link)
    return links


OBSTACLE_MESHES = {
    "obs_panel": lambda: [M.bevel_box(1, 1, 1, 0.06)],
    "saw_teeth": saw_blade,
    "saw_disc": saw_disc,
    "rotor_blades": rotor_blades,
    "rotor_hub": lambda: [M.prism(10, 0.2, 0.25, y0=-0.125)],
    "hammer_head": hammer_head,
    "wrecking_ball": wrecking_ball,
    "chain": chain,
}
for _name, _make in OBSTACLE_MESHES.items():
    write(f"Meshes/{_name}.json", M.mesh_json(*_make()))

def obstacle(name, passes, children, comps=()):
    write(f"Prefab/Obstacle/{name}.json", {
        "name": name, "components": [{"type": "ObsTilt", "pass": passes}] + list(comps), "children": children})

NONE, LEFT, RIGHT = 0, 1, 2
# Every obstacle blocks one side of the road and leaves the other open. The body tips about its
# left or right lower edge (1 unit from the middle): tipped 30 degrees or more towards the open
# side it keeps within 0.7 units of the middle on the blocked side, level or tipped the other way
# it reaches past 0.75. So a block from EDGE outwards is hit at level, hit tipped the wrong way,
# hit tipped less than about 28 degrees, and passed from about 30 degrees to the limit. Moving
# parts stay on the blocked side, beyond EDGE, whatever their phase. The content test proves it.
# s = +1: the block stands right of the middle, so the player leans left; s = -1 the mirror.
EDGE = 0.75
OUTER = 3.8  # the road's edge
PASS = {1: LEFT, -1: RIGHT}
LEAN = {1: "obs_lean_left", -1: "obs_lean_right"}

def wall(s, h, name="Block", inner=EDGE, outer=OUTER):
    return box(name, [s * (inner + outer) / 2, h / 2, 0], [outer - inner, h, 1], mat=LEAN[s])

def chevrons(s, y, xs=(1.55, 2.55), size=0.6, name="Chevron"):
    """White '<' (s = +1, lean left) or '>' marks on the block's face, pointing to the open side."""
    import math
    d = -s  # the way the marks point
    a = math.radians(42)
    out = []
    for i, x in enumerate(xs):
        tip = s * x + d * size * 0.5 * math.cos(a)
        for j, sign in enumerate((1, -1)):  # upper arm, lower arm
            cx = tip - d * size * 0.5 * math.cos(a)
            cy = y + sign * size * 0.5 * math.sin(a)
            out.append(look(f"{name}{i}{'UL'[j]}", "obs_chevron", [cx, cy, -0.53], [size, 0.14, 0.04],
                            euler=[0, 0, -d * sign * 42]))
    return out

def post(name, x, h, mat="obs_steel"):
    return look(name, mat, [x, h / 2, 0.2], [0.3, h, 0.3], "Cylinder")

# Role order: 0-1 basic, 2-7 the first mixed set, 8-11 the second, 12 the fast-section one.
def block(name, s):
    obstacle(name, PASS[s], [wall(s, 1.6)] + chevrons(s, 0.8))

def hammer(name, s):
    # The arm (first child, which the Hammer swings) hangs from a gantry on the blocked side and
    # swings between lying flat over the lane, its head beyond EDGE, and hanging down.
    isLeft = s > 0
    obstacle(name, PASS[s], [
        {"name": "Arm", "position": [s * 2.9, 2.5, 0], "euler": [0, 0 if isLeft else 180, 90], "children": [
            box("Head", [0, 1.5, 0], [0.5, 1.0, 0.8], model=look("Look", "obs_steel", mesh_name="Meshes/hammer_head")),
            look("Shaft", "obs_steel", [0, 0.5, 0], [0.18, 1.0, 0.18], "Cylinder")]},
        wall(s, 0.9, "Base"), post("Gantry", s * 3.5, 2.8)] + chevrons(s, 0.45, size=0.5),
        [{"type": "Hammer", "isLeft": isLeft}])

def saw(name, s):
    xs = [2.9 * s, 2.1 * s, 1.3 * s]
    obstacle(name, PASS[s], [
        wall(s, 0.9, "Base"),
        {"name": "P0", "position": [xs[0], 1.3, -0.3]},
        {"name": "P1", "position": [xs[1], 1.3, 0.0]},
        {"name": "P2", "position": [xs[2], 1.3, 0.3]},
        # The disc faces the car and spins in its own plane; the collider around it stays still.
        {"name": "Move", "position": [xs[0], 1.3, -0.3],
         "children": [box("Blade", [0, 0, 0], [0.8, 0.8, 0.2], model={
             "name": "Spin", "euler": [90, 0, 0],
             "children": [look("Disc", "obs_steel", mesh_name="Meshes/saw_disc"),
                          look("Teeth", "obs_blade", mesh_name="Meshes/saw_teeth")]})]}] + chevrons(s, 0.45, size=0.5),
        [{"type": "ObsSaw", "_objMove": "Move", "_objRotate": "Move/Blade/Spin", "_trPath": ["P0", "P1", "P2"]}])

def wrecking(name, s):
    # The ball swings along the road above the blocked side (the Swing node turns the pivot's
    # swinging plane to run with the road).
    obstacle(name, PASS[s], [
        wall(s, 1.0),
        {"name": "Swing", "position": [s * 2.3, 5.2, 0], "euler": [0, 90, 0], "children": [
            {"name": "Pivot", "children": [
                box("Ball", [0, -3.4, 0], [1.1, 1.1, 1.1], model=look("Look", "obs_steel", mesh_name="Meshes/wrecking_ball")),
                look("Chain", "obs_steel", [0, -1.4, 0], mesh_name="Meshes/chain")]}]},
        post("Gantry", s * 3.55, 5.4), look("Beam", "obs_steel", [s * 2.95, 5.3, 0.2], [1.5, 0.25, 0.25])]
        + chevrons(s, 0.5, size=0.5),
        [{"type": "Wrecking", "_objRotate": "Swing/Pivot"}])

def barrier(name, s):
    # The barrier keeps its part at 0.3 across its own frame; the panel stands beyond EDGE from there.
    obstacle(name, PASS[s], [
        {"name": "Obs", "position": [0.3, 0.8, 0], "children": [
            box("Panel", [s * 2.2 - 0.3, 0, 0], [2.8, 1.6, 1], mat=LEAN[s])]}] + chevrons(s, 0.8),
        [{"type": "ObsBarrier", "obs": "Obs"}])

def rotor(name, s):
    obstacle(name, PASS[s], [
        wall(s, 0.9),
        look("Hub", "obs_steel", [s * 2.3, 1.2, 0], [0.3, 0.6, 0.3], "Cylinder"),
        {"name": "Rotor", "position": [s * 2.3, 1.55, 0], "children": [
            box("Blade", [0, 0, 0], [2.6, 0.25, 0.4], model={"name": "Look", "children": [
                look("Blades", "obs_steel", mesh_name="Meshes/rotor_blades"),
                look("Hub", "obs_dark", mesh_name="Meshes/rotor_hub")]})]}]
        + chevrons(s, 0.45, size=0.5),
        [{"type": "ObsRotate", "objRotate": "Rotor"}])

def wheel_gate(name, s):
    obstacle(name, PASS[s], [
        wall(s, 1.4),
        {"name": "Wheel", "position": [s * 2.3, 2.15, 0], "euler": [90, 0, 0], "components": [{"type": "WheelRotate"}],
         "children": [look("Disc", "obs_steel", [0, 0, 0], [1.4, 0.12, 1.4], "Cylinder"),
                      look("Spoke", LEAN[s], [0, -0.07, 0], [1.3, 0.04, 0.18])]}] + chevrons(s, 0.7))

def arch(name, s):
    # A gate whose opening leans the way the car must: the blocked side, a post beyond where the
    # tipped body reaches on the open side, a bar above it and a brace across the outer corner.
    obstacle(name, PASS[s], [
        wall(s, 2.5, "Side"),
        box("Top", [0, 2.8, 0], [7.6, 0.6, 1], mat=LEAN[s]),
        box("Post", [-s * 3.05, 1.25, 0], [1.5, 2.5, 1], mat=LEAN[s]),
        box("Brace", [-s * 1.95, 2.2, 0], [1.1, 0.3, 1], mat=LEAN[s], euler=[0, 0, -s * 45])]
        + chevrons(s, 1.25, xs=(1.4, 2.4, 3.2), size=0.5))

def fast_bar(name, s):
    obstacle(name, PASS[s], [wall(s, 1.2)] + chevrons(s, 0.6, xs=(1.3, 2.2, 3.1), size=0.5))

block("block_left", -1)
block("block_right", 1)
hammer("hammer_in", 1)
hammer("hammer_out", -1)
wrecking("wrecking", -1)
saw("saw_left", -1)
saw("saw_right", 1)
barrier("barrier", 1)
rotor("rotor", 1)
wheel_gate("wheel_gate", -1)
arch("arch_left", 1)
arch("arch_right", -1)
fast_bar("fast_bar", -1)
OBSTACLES = ["block_left", "block_right", "hammer_in", "hammer_out", "wrecking", "saw_left", "saw_right",
             "barrier", "rotor", "wheel_gate", "arch_left", "arch_right", "fast_bar"]

# Effects: short bursts of particles that report their stop, so a pooled effect goes back to the
# pool when its particles are gone.
def effect(name, **ps):
    write(f"Prefab/Effect/{name}.json", {"name": name, "active": False, "components": [
        dict({"type": "ParticleSystem", "duration": 0.1, "looping": False, "playOnAwake": True,
              "material": "Materials/spark"}, **ps), {"type": "EfxEvent"}]})

effect("effcoin", burstCount=14, startLifetime=0.45, startSpeed=2.5, startSize=0.18, endSizeScale=0.1,
       startColor=[1.0, 0.95, 0.55, 1], endColor=[1.0, 0.8, 0.2, 0], shapeRadius=0.3)
effect("effcollision", burstCount=36, startLifetime=0.7, startSpeed=7.0, startSize=0.3, endSizeScale=0.2,
       startColor=[1.0, 0.75, 0.3, 1], endColor=[0.9, 0.2, 0.05, 0], gravityModifier=1.2, shapeRadius=0.4)

# The road: anchors every 370 units ahead, swaying sideways; handles along the road keep it smooth.
sway = [0, 30, -20, 40, 0, -30, 20, -10, 25, 0, 0]
points = []
for i, x in enumerate(sway):
    z = 370.0 * i
    if i > 0:
        points.append([x, 0, z - 123.0])
    points.append([x, 0, z])
    if i < len(sway) - 1:
        points.append([x, 0, z + 123.0])

def anchor(name, d, offset, **node):
    n = {"name": name, "components": [{"type": "PathAnchor", "path": "Road", "distance": d, "offset": offset}]}
    comps = node.pop("components", [])
    n["components"] += comps
    n.update(node)
    return n

# Boundaries sit 2.1 ahead so that the body's front (2 ahead of the vehicle) meets them when the
# vehicle itself is at the distance.
def boundary(tag, d):
    return anchor(f"{tag}_{int(d)}", d, [0, 2, 2.1], tag=tag,
                  components=[{"type": "BoxCollider", "size": [12, 8, 0.2], "isTrigger": True}])

# Road pieces: one instanced mesh and material for thousands of pieces, 0.5 apart and a little
# longer than that so no seam shows. Dashes down the middle every 6 units.
ROAD_WIDTH = 7.6
write("Prefab/Road/piece.json", {"name": "piece", "scale": [ROAD_WIDTH, 1, 0.56], "components": mesh("Road", "road")})
write("Prefab/Road/lane_mark.json", {"name": "mark", "scale": [0.2, 0.04, 2.4], "components": mesh("Cube", "lane_mark")})
# Strips along both edges of the road, in the theme's colour, glowing on the beat.
write("Prefab/Road/edges.json", {"name": "edges", "components": mesh("Meshes/road_edges", "road_edge")})

# The scenery: meshes, props and themes (scenery.py).
scenery.write_meshes(write)
scenery.write_themes(write, lambda name, mesh_name, mat: {"name": name, "components": [
    {"type": "MeshFilter", "mesh": mesh_name}, {"type": "MeshRenderer", "material": mat}]})
write_bytes("Textures/ground_detail.png", scenery.ground_detail())

# The run-up strip: a 300 s song starts 3870 units before the road's first point; longer songs
# lengthen the run-up and the strip follows the vehicle along it (RunUpLook).
LEAD_IN = 4000.0
# Past the finish the road runs straight on, so the car glides on road and the camera sees road
# ahead: long enough for the glide (25 units) and for the fog to hide its end.
LEAD_OUT = 300.0

def finish_gate():
    """The finish at the road's end (the song's end): posts beside the road, a chequered banner
    over it and a chequered line across it."""
    half = ROAD_WIDTH / 2 + 0.8
    tile = 0.76
    banner = []
    for row in range(2):
        for k in range(int(round(2 * half / tile))):
            mat = "finish_black" if (row + k) % 2 else "finish_white"
            banner.append(look(f"B{row}_{k}", mat, [-half + tile * (k + 0.5), 5.9 - row * tile, 0], [tile, tile, 0.3]))
    line = []
    for row in range(2):
        for k in range(10):
            mat = "finish_black" if (row + k) % 2 else "finish_white"
            line.append(look(f"L{row}_{k}", mat, [-ROAD_WIDTH / 2 + tile * (k + 0.5), 0.03, (row - 0.5) * tile],
                             [tile, 0.04, tile]))
    return {"name": "Finish", "components": [
        {"type": "PathAnchor", "path": "Road", "distance": 0, "fromEnd": True, "offset": [0, 0, 0]}], "children": [
        look("PostL", "finish_post", [-half, 3.3, 0], [0.5, 6.6, 0.5]),
        look("PostR", "finish_post", [half, 3.3, 0], [0.5, 6.6, 0.5]),
        {"name": "Chequers", "children": banner},
        {"name": "Line", "children": line}]}

def confetti():
    """The finish effect (EffWin), on the vehicle: confetti bursting up on both sides of the car as
    it crosses the line, carried along through its glide (so the camera behind the car sees it)."""
    def burst(name, x, colour):
        return {"name": name, "position": [x, 1.2, 1.0], "components": [
            {"type": "ParticleSystem", "duration": 0.3, "looping": True, "playOnAwake": True, "burstCount": 18,
             "startLifetime": 1.3, "startSpeed": 7.0, "startSize": 0.22, "endSizeScale": 0.5,
             "startColor": colour, "endColor": [1.0, 1.0, 1.0, 0], "gravityModifier": 0.6, "shape": 1,
             "coneAngle": 35, "shapeRadius": 0.2, "simulationSpace": 0, "material": "Materials/confetti"}]}
    return {"name": "EffWin", "active": False, "children": [
        burst("BurstL", -1.8, [1.0, 0.85, 0.2, 1]), burst("BurstR", 1.8, [0.3, 0.9, 1.0, 1])]}

FOG = [0.86, 0.52, 0.46, 1]  # the sky at dusk, low towards the horizon

def wheel(name, pos):
    return {"name": name, "position": pos, "children": [
        look("Tyre", "tyre", [0, 0, 0], [0.62, 0.34, 0.62], "Cylinder", euler=[0, 0, 90])]}

def car_body(paint, length=4.0, width=1.7):
    # A low body, a cabin set back, lights front and back, all inside the 2 x 1.2 x 4 collider.
    half = length / 2
    return [
        look("Chassis", paint, [0, 0.5, 0], [width, 0.5, length - 0.1]),  # tyres show below and beside it
        look("Cabin", "car_glass", [0, 0.95, -0.25], [width - 0.3, 0.4, length * 0.48]),
        look("Roof", paint, [0, 1.165, -0.25], [width - 0.4, 0.07, length * 0.42]),
        look("TailL", "tail_light", [-0.6, 0.65, -half + 0.02], [0.45, 0.14, 0.06]),
        look("TailR", "tail_light", [0.6, 0.65, -half + 0.02], [0.45, 0.14, 0.06]),
        look("HeadL", "head_light", [-0.6, 0.62, half - 0.02], [0.4, 0.14, 0.06]),
        look("HeadR", "head_light", [0.6, 0.62, half - 0.02], [0.4, 0.14, 0.06]),
    ]

def coupe_body(paint):
    # Lower and sleeker: a sloped glasshouse set back, a wing at the back.
    return [
        look("Chassis", paint, [0, 0.45, 0], [1.72, 0.42, 3.95]),
        look("Cabin", "car_glass", [0, 0.83, -0.35], [1.36, 0.34, 1.7], mesh_name="Meshes/coupe_cabin"),
        look("Hood", paint, [0, 0.68, 1.0], [1.6, 0.08, 1.6]),
        look("WingL", paint, [-0.55, 0.8, -1.8], [0.08, 0.3, 0.14]),
        look("WingR", paint, [0.55, 0.8, -1.8], [0.08, 0.3, 0.14]),
        look("Wing", paint, [0, 0.97, -1.82], [1.6, 0.06, 0.32]),
        look("TailL", "tail_light", [-0.6, 0.56, -1.98], [0.45, 0.12, 0.06]),
        look("TailR", "tail_light", [0.6, 0.56, -1.98], [0.45, 0.12, 0.06]),
        look("HeadL", "head_light", [-0.6, 0.55, 1.98], [0.42, 0.1, 0.06]),
        look("HeadR", "head_light", [0.6, 0.55, 1.98], [0.42, 0.1, 0.06]),
    ]


def van_body(paint):
    # Boxy and upright, as tall as the others may be: the hit box is the same for every car.
    return [
        look("Chassis", paint, [0, 0.5, 0.05], [1.76, 0.5, 3.9]),
        look("Box", paint, [0, 0.92, -0.3], [1.7, 0.4, 3.1]),
        look("Cabin", "car_glass", [0, 0.96, -0.1], [1.74, 0.2, 2.7]),
        look("Roof", paint, [0, 1.16, -0.3], [1.66, 0.08, 3.0]),
        look("TailL", "tail_light", [-0.62, 0.7, -1.98], [0.3, 0.3, 0.06]),
        look("TailR", "tail_light", [0.62, 0.7, -1.98], [0.3, 0.3, 0.06]),
        look("HeadL", "head_light", [-0.6, 0.62, 1.98], [0.36, 0.14, 0.06]),
        look("HeadR", "head_light", [0.6, 0.62, 1.98], [0.36, 0.14, 0.06]),
    ]


write("Meshes/coupe_cabin.json", M.mesh_json(M.hull([
    (-0.5, -0.5, -0.5), (0.5, -0.5, -0.5), (-0.5, -0.5, 0.5), (0.5, -0.5, 0.5),
    (-0.4, 0.5, -0.28), (0.4, 0.5, -0.28), (-0.4, 0.5, 0.18), (0.4, 0.5, 0.18)])))

# The skins: a car model and its paint each, some free, the others for the stars a player has
# earned over all songs. The first is the car of a new player. Paints keep clear of the
# obstacles' orange and blue.
SKINS = [
    ("cherry", "Cherry", "sedan", [0.86, 0.12, 0.22], 0),
    ("pearl", "Pearl", "sedan", [0.92, 0.92, 0.95], 0),
    ("lime", "Lime", "coupe", [0.45, 0.85, 0.25], 3),
    ("violet", "Violet", "coupe", [0.58, 0.32, 0.86], 6),
    ("graphite", "Graphite", "van", [0.24, 0.24, 0.28], 10),
    ("mint", "Mint", "van", [0.42, 0.88, 0.72], 15),
]
# The first skin wears the car's own paint; each other its own material.
def skin_paint(i):
    return "car_paint" if i == SKINS[0][0] else f"skin_{i}"


for _id, _name, _model, _paint, _stars in SKINS[1:]:
    write(f"Materials/skin_{_id}.json", {"color": _paint})
write("Skins/skins.json", {"skins": [{"id": i, "name": n, "model": m, "paint": skin_paint(i), "stars": st}
                                     for i, n, m, _, st in SKINS]})
MODELS = {"sedan": car_body, "coupe": coupe_body, "van": van_body}

# Steering: a drag of a quarter of the screen's width (270 pixels of the 1080-wide reference the
# input layer measures in) reaches the full tilt. A pixel of drag tilts SMOOTH_CONTROL / 60 degrees
# at any frame rate, so the full tilt takes LIMIT_ANGLE * 60 / 270 of it.
LIMIT_ANGLE = 60.0
FULL_TILT_DRAG = 1080 / 4
SMOOTH_CONTROL = round(LIMIT_ANGLE * 60 / FULL_TILT_DRAG, 4)

objects = [
    {"name": "SceneLook", "components": [
        {"type": "SceneRenderSettings", "fog": True, "fogColor": FOG, "fogStartDistance": 30,
         "fogEndDistance": 170, "ambientLight": [0.46, 0.38, 0.50, 1]}]},
    # A warm, low sun behind the vehicle's shoulder, so the faces the camera sees are lit.
    {"name": "Directional Light", "euler": [32, 35, 0], "components": [
        {"type": "Light", "color": [1.0, 0.74, 0.52, 1], "intensity": 1.05}]},
    look("Ground", "ground", [0, -0.35, 0], [12000, 1, 12000], "Plane"),
    {"name": "Road", "components": [
        {"type": "BezierPath", "points": points, "leadIn": LEAD_IN, "leadOut": LEAD_OUT},
        {"type": "RoadPiecePlacer", "path": "Road", "holder": "RoadPieces", "piece": "Prefab/Road/piece", "spacing": 0.5}]},
    {"name": "RoadPieces"},
    # Drawn in spans of eight pieces wherever all eight are on: far fewer thin triangles to raster.
    {"name": "RoadLook", "components": [{"type": "RoadSpans", "pieces": "RoadPieces", "piecesPerSpan": 8}]},
    # The run-up before the road's start, where a song longer than the road begins: one straight strip.
    anchor("LeadIn", -LEAD_IN / 2, [0, 0, 0], children=[look("Strip", "road", [0, 0, 0], [ROAD_WIDTH, 1, LEAD_IN], "Road")]),
    # The run-out past the finish: one straight strip with its middle line.
    {"name": "LeadOut", "components": [
        {"type": "PathAnchor", "path": "Road", "distance": LEAD_OUT / 2, "fromEnd": True, "offset": [0, 0, 0]}],
     "children": [look("Strip", "road", [0, 0, 0], [ROAD_WIDTH, 1, LEAD_OUT], "Road")]
     + [look(f"Mark{k}", "lane_mark", [0, 0.02, -LEAD_OUT / 2 + 6 * k + 3], [0.2, 0.04, 2.4]) for k in range(int(LEAD_OUT / 6))]},
    finish_gate(),
    # Longer songs start further back: the strip and the ground follow the vehicle along the run-up.
    {"name": "RunUp", "components": [
        {"type": "RunUpLook", "path": "Road", "player": "Player", "strip": "LeadIn", "ground": "Ground",
         "stripLength": LEAD_IN}]},
    {"name": "LaneMarks", "components": [
        {"type": "RoadPiecePlacer", "path": "Road", "holder": "LaneMarks", "piece": "Prefab/Road/lane_mark", "spacing": 6}]},
    {"name": "RoadEdges", "components": [
        {"type": "RoadPiecePlacer", "path": "Road", "holder": "RoadEdges", "piece": "Prefab/Road/edges", "spacing": 6}]},
    # The song's theme: sky, light, ground, props along the whole road (made near the vehicle,
    # chunk by chunk) and the lights that pulse with the music.
    {"name": "Scenery", "components": [
        {"type": "Scenery", "path": "Road", "player": "Player", "ground": "Ground", "light": "Directional Light",
         "edges": "RoadEdges", "camSpot": "CamSpot"},
        {"type": "MusicPulse"}]},
    {"name": "Obstacles"},
    {"name": "ResourceManager", "components": [{"type": "ResourceManager", "_obstacles": OBSTACLES}]},
    {"name": "GameManager", "components": [{"type": "GameManager", "_player": "Player"}]},
    {"name": "PauseCtrl", "components": [{"type": "PauseCtrl"}]},
    {"name": "Player", "tag": "Player", "components": [
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
        {"type": "PathFollower", "pathCreator": "Road", "roadMeshCreator": "Road", "endOfPathInstruction": 2,
         "parentObstacle": "Obstacles", "smoothControl": SMOOTH_CONTROL, "limitAngle": LIMIT_ANGLE,
         "_rotateLeft": "Player/Car/RotateLeft",
         "_rotateRight": "Player/Car/RotateLeft/RotateRight", "posCamRotate": "CamSpot/View",
         "_effWin": "Player/EffWin"},
        {"type": "CarSkin", "body": "Player/Car/RotateLeft/RotateRight/Body"}],
     "children": [
        {"name": "Car", "children": [
            {"name": "RotateLeft", "position": [-1, 0, 0], "children": [
                {"name": "RotateRight", "position": [2, 0, 0], "children": [
                    {"name": "Body", "tag": "Player", "position": [-1, 0, 0], "components": [
                        {"type": "BoxCollider", "center": [0, 0.6, 0], "size": [2, 1.2, 4], "isTrigger": True}],
                     "children": [wheel("WheelFL", [-0.8, 0.3, 1.3]), wheel("WheelFR", [0.8, 0.3, 1.3]),
                                  wheel("WheelRL", [-0.8, 0.3, -1.3]), wheel("WheelRR", [0.8, 0.3, -1.3])]
                     # One model per kind of car, the skin's shown (CarSkin), painted in car_paint.
                     + [{"name": m.title(), "active": m == "sedan", "children": make("car_paint")}
                        for m, make in MODELS.items()]}]}]}]},
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 6, -10], "euler": [20, 0, 0], "components": [
            {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.3, "farClipPlane": 400, "backgroundColor": FOG,
             # layer 8 is the menu character, drawn only by the menu camera over the windows
             "cullingMask": -257}]},
        confetti()]},
    # The camera's cut at the "Xoan" trigger: for 2 s it stops following and holds a view from
    # above the spot, looking down the road, while the car drives on below and ahead of it: the car
    # and the obstacles ahead of it stay on screen and out of the fog the whole time (the camera-cut
    # test holds it to that, below the in-game display). The cut turns the camera to View's own angles
    # as world angles: 20 degrees down, and the road's heading there as seen from 5 units right of
    # it (2 degrees).
    anchor("CamSpot", 2808 - 2, [5, 11, 0], children=[{"name": "View", "euler": [20, 2.0, 0]}]),
    boundary("ObjUp", 1950), boundary("ObjDown", 2063), boundary("ObjUp", 3128), boundary("ObjDown", 3215),
    anchor("Xoan", 2808, [0, 2, 2.1], tag="Xoan",
           components=[{"type": "BoxCollider", "size": [12, 8, 0.2], "isTrigger": True}]),
]
coin_d = 60.0
i = 0
while coin_d < 3650:
    objects.append(anchor(f"Coin{i}", coin_d, [0, 0.6, 0], tag="Coin",
                          components=[{"type": "BoxCollider", "size": [0.8, 0.8, 0.3], "isTrigger": True}],
                          children=[look("Mesh", "coin", [0, 0, 0], [0.8, 0.12, 0.8], "Cylinder", euler=[90, 0, 0])]))
    coin_d += 37.0
    i += 1
d = 90.0
i = 0
while d < 3650:
    paint = ["ai_car_plum", "ai_car_teal", "ai_car_cream"][i % 3]
    objects.append(anchor(f"AI{i}", d, [2.2, 0, 0], tag="AI", components=[
        {"type": "BoxCollider", "center": [0, 0.5, 0], "size": [1.2, 1.0, 2.5]},
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False}],
        children=[{"name": "Look", "scale": [0.63, 0.75, 0.63],
                   "children": car_body(paint) + [wheel("WheelFL", [-0.8, 0.3, 1.3]), wheel("WheelFR", [0.8, 0.3, 1.3]),
                                                  wheel("WheelRL", [-0.8, 0.3, -1.3]), wheel("WheelRR", [0.8, 0.3, -1.3])]}]))
    d += 150.0
    i += 1
write("Scenes/Run.json", {"objects": objects})
