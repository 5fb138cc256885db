#!/usr/bin/env python3
"""Writes the run scene and its object templates (road, vehicle, triggers, coins, roadside cars,
obstacles, effects) under assets/Resources. Run from anywhere; the output is committed."""
import json, os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "Resources")

def write(rel, obj):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(obj, f, indent=1)
        f.write("\n")

def box(name, pos, size, tag="Obs", trigger=False, **extra):
    n = {"name": name, "tag": tag, "position": pos,
         "components": [{"type": "BoxCollider", "size": size, "isTrigger": trigger}]}
    n.update(extra)
    return n

def obstacle(name, passes, children, comps=()):
    write(f"Prefab/Obstacle/{name}.json", {
        "name": name, "components": [{"type": "ObsTilt", "pass": passes}] + list(comps), "children": children})

NONE, LEFT, RIGHT = 0, 1, 2
LOW_R = ([1.7, 0.7, 0], [2.6, 1.4, 1])    # low block right of the middle: only a left tilt clears it
LOW_L = ([-1.7, 0.7, 0], [2.6, 1.4, 1])
HIGH = ([0, 2.5, 0], [7, 2.0, 1])          # high bar: only a level body clears it

# Role order: 0-1 basic, 2-7 first mixed set, 8-10 second mixed set, 11 the fast-section one.
obstacle("block_left", RIGHT, [box("Block", *LOW_L)])
obstacle("block_right", LEFT, [box("Block", *LOW_R)])
obstacle("hammer_in", LEFT, [
    {"name": "Arm", "position": [2.6, 0.9, 0], "euler": [0, 0, 90], "children": [box("Head", [0, 1.5, 0], [0.5, 1.0, 0.8])]},
    box("Base", *LOW_R)], [{"type": "Hammer", "isLeft": True}])
obstacle("hammer_out", RIGHT, [
    {"name": "Arm", "position": [-2.6, 0.9, 0], "euler": [0, 180, 90], "children": [box("Head", [0, 1.5, 0], [0.5, 1.0, 0.8])]},
    box("Base", *LOW_L)], [{"type": "Hammer", "isLeft": False}])
obstacle("wrecking", NONE, [
    box("Bar", *HIGH),
    {"name": "Pivot", "position": [0, 6.5, 0], "children": [box("Ball", [0, -3.5, 0], [1.2, 1.2, 1.2])]}],
    [{"type": "Wrecking", "_objRotate": "Pivot"}])
for name, side, passes in (("saw_left", -1, RIGHT), ("saw_right", 1, LEFT)):
    xs = [2.6 * side, 1.9 * side, 1.2 * side]
    obstacle(name, passes, [
        box("Base", *(LOW_L if side < 0 else LOW_R)),
        {"name": "P0", "position": [xs[0], 0.6, -0.3]},
        {"name": "P1", "position": [xs[1], 0.6, 0.0]},
        {"name": "P2", "position": [xs[2], 0.6, 0.3]},
        {"name": "Move", "position": [xs[0], 0.6, -0.3],
         "children": [box("Blade", [0, 0, 0], [0.8, 0.8, 0.2])]}],
        [{"type": "ObsSaw", "_objMove": "Move", "_objRotate": "Move/Blade", "_trPath": ["P0", "P1", "P2"]}])
obstacle("barrier", LEFT, [
    {"name": "Obs", "position": [0, 0.7, 0], "children": [box("Panel", [1.35, 0, 0], [2.1, 1.4, 1])]}],
    [{"type": "ObsBarrier", "obs": "Obs"}])
obstacle("rotor", NONE, [
    box("Bar", *HIGH),
    {"name": "Rotor", "position": [0, 3.8, 0], "children": [box("Blade", [0, 0, 0], [6, 0.3, 0.5])]}],
    [{"type": "ObsRotate", "objRotate": "Rotor"}])
obstacle("wheel_gate", RIGHT, [
    box("Block", *LOW_L),
    {"name": "Wheel", "position": [-1.7, 1.6, 0], "components": [{"type": "WheelRotate"}]}])
obstacle("arch", NONE, [box("Bar", *HIGH), box("LegL", [-3.3, 1.75, 0], [0.5, 3.5, 1]), box("LegR", [3.3, 1.75, 0], [0.5, 3.5, 1])])
obstacle("fast_bar", NONE, [box("Bar", *HIGH)])
OBSTACLES = ["block_left", "block_right", "hammer_in", "hammer_out", "wrecking", "saw_left", "saw_right",
             "barrier", "rotor", "wheel_gate", "arch", "fast_bar"]

write("Prefab/Effect/effcoin.json", {"name": "effcoin", "active": False, "components": [{"type": "EfxEvent"}]})
write("Prefab/Effect/effcollision.json", {"name": "effcollision", "active": False, "components": [{"type": "EfxEvent"}]})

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

objects = [
    {"name": "Road", "components": [
        {"type": "BezierPath", "points": points},
        {"type": "RoadPiecePlacer", "path": "Road", "holder": "RoadPieces", "spacing": 0.5}]},
    {"name": "RoadPieces"},
    {"name": "Obstacles"},
    {"name": "ResourceManager", "components": [{"type": "ResourceManager", "_obstacles": OBSTACLES}]},
    {"name": "GameManager", "components": [{"type": "GameManager", "_player": "Player"}]},
    {"name": "Player", "tag": "Player", "components": [
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
        {"type": "PathFollower", "pathCreator": "Road", "roadMeshCreator": "Road", "endOfPathInstruction": 2,
         "parentObstacle": "Obstacles", "_rotateLeft": "Player/Car/RotateLeft",
         "_rotateRight": "Player/Car/RotateLeft/RotateRight", "posCamRotate": "CamSpot/View",
         "_effWin": "Player/EffWin"}],
     "children": [
        {"name": "Car", "children": [
            {"name": "RotateLeft", "position": [-1, 0, 0], "children": [
                {"name": "RotateRight", "position": [2, 0, 0], "children": [
                    {"name": "Body", "tag": "Player", "position": [-1, 0, 0], "components": [
                        {"type": "BoxCollider", "center": [0, 0.6, 0], "size": [2, 1.2, 4], "isTrigger": True}],
                     "children": [{"name": "WheelFL", "position": [-0.8, 0.3, 1.3]},
                                  {"name": "WheelFR", "position": [0.8, 0.3, 1.3]}]}]}]}]},
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 6, -10], "euler": [20, 0, 0]},
        {"name": "EffWin", "active": False}]},
    anchor("CamSpot", 2808 + 60, [14, 7, 0], children=[{"name": "View", "euler": [15, -60, 0]}]),
    boundary("ObjUp", 1950), boundary("ObjDown", 2063), boundary("ObjUp", 3128), boundary("ObjDown", 3215),
    anchor("Xoan", 2808, [0, 2, 2.1], tag="Xoan",
           components=[{"type": "BoxCollider", "size": [12, 8, 0.2], "isTrigger": True}]),
]
coin_d = 60.0
i = 0
while coin_d < 3650:
    objects.append(anchor(f"Coin{i}", coin_d, [0, 0.6, 0], tag="Coin",
                          components=[{"type": "BoxCollider", "size": [0.8, 0.8, 0.3], "isTrigger": True}],
                          children=[{"name": "Mesh"}]))
    coin_d += 37.0
    i += 1
d = 90.0
i = 0
while d < 3650:
    objects.append(anchor(f"AI{i}", d, [2.2, 0, 0], tag="AI", components=[
        {"type": "BoxCollider", "center": [0, 0.5, 0], "size": [1.2, 1.0, 2.5]},
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False}]))
    d += 150.0
    i += 1
write("Scenes/Run.json", {"objects": objects})
