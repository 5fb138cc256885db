#!/usr/bin/env python3
"""Writes the menu character: a low-poly figure of boxes and spheres (Prefab/Player/UICharacter1),
its materials and its animator controller (Anim/UICharacter) with the states the menus play:
"Idle" (the default), "Dance", "Dance1".."Dance4" and "Sad".

The figure stands on its feet at the origin, 2 units tall, facing the viewer (-Z). Run it from the
repository root and commit the JSON it writes:  python3 tools/uicontent/make_ui_character.py
"""
import json
import math
import os

RES = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "Resources")

MATERIALS = {
    "char_skin": [0.96, 0.76, 0.60],
    "char_shirt": [0.98, 0.36, 0.22],
    "char_stripe": [1.0, 0.86, 0.25],
    "char_pants": [0.18, 0.26, 0.52],
    "char_shoe": [0.95, 0.95, 0.97],
    "char_hair": [0.20, 0.12, 0.08],
    "char_eye": [0.06, 0.06, 0.09],
    "char_cap": [0.16, 0.72, 0.86],
}


def part(name, mesh, mat, pos, scale, euler=None):
    node = {"name": name, "position": pos, "scale": scale,
            "components": [{"type": "MeshFilter", "mesh": mesh},
                           {"type": "MeshRenderer", "material": "Materials/" + mat}]}
    if euler:
        node["euler"] = euler
    return node


def pivot(name, pos, children):
    return {"name": name, "position": pos, "children": children}


def arm(side):
    s = -1 if side == "L" else 1
    return pivot("Arm" + side, [0.36 * s, 0.62, 0], [
        part("Upper", "Cube", "char_shirt", [0, -0.2, 0], [0.17, 0.42, 0.17]),
        pivot("Fore" + side, [0, -0.42, 0], [
            part("Lower", "Cube", "char_skin", [0, -0.18, 0], [0.14, 0.38, 0.14]),
            part("Hand", "Sphere", "char_skin", [0, -0.42, 0], [0.17, 0.17, 0.17]),
        ]),
    ])


def leg(side):
    s = -1 if side == "L" else 1
    return pivot("Leg" + side, [0.14 * s, -0.08, 0], [
        part("Thigh", "Cube", "char_pants", [0, -0.22, 0], [0.2, 0.46, 0.22]),
        pivot("Shin" + side, [0, -0.46, 0], [
            part("Lower", "Cube", "char_pants", [0, -0.2, 0], [0.18, 0.42, 0.2]),
            part("Shoe", "Cube", "char_shoe", [0, -0.44, -0.06], [0.22, 0.12, 0.34]),
        ]),
    ])


def figure():
    head = pivot("Head", [0, 0.82, 0], [
        part("Skull", "Sphere", "char_skin", [0, 0.2, 0], [0.46, 0.5, 0.44]),
        part("Hair", "Sphere", "char_hair", [0, 0.3, 0.04], [0.48, 0.36, 0.46]),
        part("Cap", "Cylinder", "char_cap", [0, 0.42, 0], [0.44, 0.12, 0.44]),
        part("Brim", "Cube", "char_cap", [0, 0.38, -0.24], [0.36, 0.04, 0.2]),
        part("EyeL", "Cube", "char_eye", [-0.09, 0.22, -0.21], [0.06, 0.08, 0.02]),
        part("EyeR", "Cube", "char_eye", [0.09, 0.22, -0.21], [0.06, 0.08, 0.02]),
        part("Smile", "Cube", "char_eye", [0, 0.1, -0.2], [0.12, 0.025, 0.02]),
    ])
    spine = pivot("Spine", [0, 0.08, 0], [
        part("Torso", "Cube", "char_shirt", [0, 0.36, 0], [0.58, 0.62, 0.32]),
        part("Stripe", "Cube", "char_stripe", [0, 0.4, -0.01], [0.6, 0.12, 0.33]),
        part("Neck", "Cylinder", "char_skin", [0, 0.74, 0], [0.16, 0.12, 0.16]),
        head, arm("L"), arm("R"),
    ])
    hips = pivot("Hips", [0, 1.02, 0], [
        part("Pelvis", "Cube", "char_pants", [0, -0.02, 0], [0.5, 0.22, 0.3]),
        spine, leg("L"), leg("R"),
    ])
    return {"name": "UICharacter1", "layer": 8,
            "components": [{"type": "Animator", "controller": "Anim/UICharacter"}],
            "children": [hips]}


def layer_all(node, layer):
    node["layer"] = layer
    for c in node.get("children", []):
        layer_all(c, layer)
    return node


def curve(path, prop, keys):
    return {"path": path, "property": prop, "keys": [[round(k[0], 4)] + [round(v, 3) for v in k[1:]] for k in keys]}


def wave(length, steps, fn):
    """Keys sampled from fn(phase in 0..1) -> (x, y, z), closing the loop exactly."""
    return [[length * i / steps] + list(fn(i / steps)) for i in range(steps + 1)]


def sin(p, cycles=1.0):
    return math.sin(2 * math.pi * p * cycles)


HIPS_Y = 1.02


def states():
    s = {}
    s["Idle"] = {"length": 2.0, "loop": True, "curves": [
        curve("Hips", "position", wave(2.0, 8, lambda p: (0, HIPS_Y + 0.02 * sin(p), 0))),
        curve("Hips/Spine/ArmL", "euler", wave(2.0, 8, lambda p: (0, 0, -6 + 3 * sin(p)))),
        curve("Hips/Spine/ArmR", "euler", wave(2.0, 8, lambda p: (0, 0, 6 - 3 * sin(p)))),
    ]}
    # Dance: arms up, waving over the head, hips bouncing on every beat.
    s["Dance"] = {"length": 1.0, "loop": True, "curves": [
        curve("Hips", "position", wave(1.0, 8, lambda p: (0, HIPS_Y + 0.06 * abs(sin(p)), 0))),
        curve("Hips/Spine/ArmL", "euler", wave(1.0, 8, lambda p: (0, 0, -150 + 25 * sin(p)))),
        curve("Hips/Spine/ArmR", "euler", wave(1.0, 8, lambda p: (0, 0, 150 + 25 * sin(p)))),
        curve("Hips/Spine/ArmL/ForeL", "euler", wave(1.0, 8, lambda p: (0, 0, -20 + 20 * sin(p)))),
        curve("Hips/Spine/ArmR/ForeR", "euler", wave(1.0, 8, lambda p: (0, 0, 20 + 20 * sin(p)))),
        curve("Hips/Spine/Head", "euler", wave(1.0, 8, lambda p: (0, 0, 10 * sin(p)))),
        curve("Hips/LegL/ShinL", "euler", wave(1.0, 8, lambda p: (25 * abs(sin(p)), 0, 0))),
        curve("Hips/LegR/ShinR", "euler", wave(1.0, 8, lambda p: (25 * abs(sin(p)), 0, 0))),
    ]}
    # Dance1: side steps with the arms swinging across.
    s["Dance1"] = {"length": 1.2, "loop": True, "curves": [
        curve("Hips", "position", wave(1.2, 12, lambda p: (0.18 * sin(p), HIPS_Y + 0.04 * abs(sin(p, 2)), 0))),
        curve("Hips/Spine", "euler", wave(1.2, 12, lambda p: (0, 15 * sin(p), 8 * sin(p)))),
        curve("Hips/Spine/ArmL", "euler", wave(1.2, 12, lambda p: (60 * sin(p), 0, -30))),
        curve("Hips/Spine/ArmR", "euler", wave(1.2, 12, lambda p: (-60 * sin(p), 0, 30))),
        curve("Hips/LegL", "euler", wave(1.2, 12, lambda p: (0, 0, -12 * max(0, sin(p))))),
        curve("Hips/LegR", "euler", wave(1.2, 12, lambda p: (0, 0, -12 * min(0, sin(p))))),
    ]}
    # Dance2: a full turn on the spot with the arms out.
    s["Dance2"] = {"length": 1.6, "loop": True, "curves": [
        curve("Hips", "euler", wave(1.6, 16, lambda p: (0, 360 * p, 0))),
        curve("Hips", "position", wave(1.6, 16, lambda p: (0, HIPS_Y + 0.05 * abs(sin(p, 2)), 0))),
        curve("Hips/Spine/ArmL", "euler", wave(1.6, 16, lambda p: (0, 0, -85 + 10 * sin(p, 4)))),
        curve("Hips/Spine/ArmR", "euler", wave(1.6, 16, lambda p: (0, 0, 85 - 10 * sin(p, 4)))),
    ]}
    # Dance3: jumps with both fists up.
    s["Dance3"] = {"length": 0.8, "loop": True, "curves": [
        curve("Hips", "position", wave(0.8, 8, lambda p: (0, HIPS_Y + 0.28 * max(0, sin(p)), 0))),
        curve("Hips/Spine/ArmL", "euler", wave(0.8, 8, lambda p: (0, 0, -120 - 40 * max(0, sin(p))))),
        curve("Hips/Spine/ArmR", "euler", wave(0.8, 8, lambda p: (0, 0, 120 + 40 * max(0, sin(p))))),
        curve("Hips/LegL", "euler", wave(0.8, 8, lambda p: (-30 * max(0, sin(p)), 0, 0))),
        curve("Hips/LegL/ShinL", "euler", wave(0.8, 8, lambda p: (60 * max(0, sin(p)), 0, 0))),
        curve("Hips/LegR", "euler", wave(0.8, 8, lambda p: (-30 * max(0, sin(p)), 0, 0))),
        curve("Hips/LegR/ShinR", "euler", wave(0.8, 8, lambda p: (60 * max(0, sin(p)), 0, 0))),
    ]}
    # Dance4: head nods and elbows pumping, knees bending on the beat.
    s["Dance4"] = {"length": 1.0, "loop": True, "curves": [
        curve("Hips", "position", wave(1.0, 8, lambda p: (0, HIPS_Y - 0.08 * abs(sin(p)), 0))),
        curve("Hips/Spine/Head", "euler", wave(1.0, 8, lambda p: (14 * abs(sin(p)), 0, 0))),
        curve("Hips/Spine/ArmL", "euler", wave(1.0, 8, lambda p: (-50 + 40 * sin(p), 0, -20))),
        curve("Hips/Spine/ArmR", "euler", wave(1.0, 8, lambda p: (-50 - 40 * sin(p), 0, 20))),
        curve("Hips/Spine/ArmL/ForeL", "euler", wave(1.0, 8, lambda p: (-90, 0, 0))),
        curve("Hips/Spine/ArmR/ForeR", "euler", wave(1.0, 8, lambda p: (-90, 0, 0))),
        curve("Hips/LegL", "euler", wave(1.0, 8, lambda p: (-20 * abs(sin(p)), 0, 0))),
        curve("Hips/LegL/ShinL", "euler", wave(1.0, 8, lambda p: (35 * abs(sin(p)), 0, 0))),
        curve("Hips/LegR", "euler", wave(1.0, 8, lambda p: (-20 * abs(sin(p)), 0, 0))),
        curve("Hips/LegR/ShinR", "euler", wave(1.0, 8, lambda p: (35 * abs(sin(p)), 0, 0))),
    ]}
    # Sad: head down, shoulders slumped, a slow sway.
    s["Sad"] = {"length": 3.0, "loop": True, "curves": [
        curve("Hips", "position", wave(3.0, 6, lambda p: (0, HIPS_Y - 0.03, 0))),
        curve("Hips/Spine", "euler", wave(3.0, 6, lambda p: (18, 0, 3 * sin(p)))),
        curve("Hips/Spine/Head", "euler", wave(3.0, 6, lambda p: (30, 8 * sin(p), 0))),
        curve("Hips/Spine/ArmL", "euler", wave(3.0, 6, lambda p: (8, 0, -3))),
        curve("Hips/Spine/ArmR", "euler", wave(3.0, 6, lambda p: (8, 0, 3))),
    ]}
    return s


def write(rel, obj):
    path = os.path.join(RES, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(obj, f, indent=1)
        f.write("\n")


def main():
    for name, rgb in MATERIALS.items():
        write("Materials/%s.json" % name, {"color": rgb})
    write("Prefab/Player/UICharacter1.json", layer_all(figure(), 8))
    write("Anim/UICharacter.json", {"defaultState": "Idle", "states": states()})


if __name__ == "__main__":
    main()
