#!/usr/bin/env python3
"""Draws the page's home-screen icons (icon-192.png, icon-512.png): a road running into the
distance under a tilted car, in the game's orange and blue. Run it after changing the drawing and
commit the PNGs."""
import math
import os
import struct
import zlib


def inside_polygon(x, y, pts):
    hit = False
    for i in range(len(pts)):
        (x1, y1), (x2, y2) = pts[i], pts[(i + 1) % len(pts)]
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            hit = not hit
    return hit


def pixel(u, v):
    """Colour at (u, v) in [0, 1]^2, top left origin."""
    bg = (16, 19, 28)
    # Road: a trapezoid from the bottom to a vanishing point, with a centre dash.
    road = [(0.18, 1.0), (0.82, 1.0), (0.53, 0.28), (0.47, 0.28)]
    colour = bg
    if inside_polygon(u, v, road):
        colour = (52, 58, 78)
        if abs(u - 0.5) < 0.012 * (v - 0.2) / 0.8 + 0.002 and int(v * 14) % 2 == 0:
            colour = (230, 232, 240)
    # Car: a rectangle tilted by 18 degrees, orange body, blue roof.
    a = math.radians(18)
    cu, cv = u - 0.5, v - 0.7
    ru, rv = cu * math.cos(a) + cv * math.sin(a), -cu * math.sin(a) + cv * math.cos(a)
    if abs(ru) < 0.2 and abs(rv) < 0.085:
        colour = (255, 154, 60)
    if abs(ru) < 0.11 and -0.16 < rv < -0.06:
        colour = (60, 184, 255)
    return colour


def png(size, path):
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            # 2x2 samples per pixel for smooth edges.
            acc = [0, 0, 0]
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    c = pixel((x + sx) / size, (y + sy) / size)
                    acc = [acc[i] + c[i] for i in range(3)]
            row += bytes(int(c / 4) for c in acc)
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


here = os.path.dirname(os.path.abspath(__file__))
for n in (192, 512):
    png(n, os.path.join(here, f"icon-{n}.png"))
