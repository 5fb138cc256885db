"""Low-poly meshes for the run's scenery and obstacles, written as Meshes/<name>.json: a list of
positions and a list of triangles, flat shaded by the game (each triangle its own face normal).

A mesh is built from convex parts (prisms, cones, boxes, rough balls). Each part's triangles are
turned to face away from the part's centre, which gives the winding the renderer wants (the
cross product of the first two edges points out of the surface) without thinking about it per
shape. Numbers are rounded to millimetres to keep the files small.
"""
import math
import random


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


class Part:
    """A convex piece: points and triangles (indices into its own points)."""

    def __init__(self, points, triangles):
        self.points = [tuple(float(c) for c in p) for p in points]
        self.triangles = [tuple(t) for t in triangles]

    def moved(self, dx=0.0, dy=0.0, dz=0.0):
        return Part([(x + dx, y + dy, z + dz) for x, y, z in self.points], self.triangles)

    def scaled(self, sx=1.0, sy=1.0, sz=1.0):
        return Part([(x * sx, y * sy, z * sz) for x, y, z in self.points], self.triangles)

    def turned_y(self, degrees):
        a = math.radians(degrees)
        c, s = math.cos(a), math.sin(a)
        return Part([(x * c + z * s, y, -x * s + z * c) for x, y, z in self.points], self.triangles)

    def turned_z(self, degrees):
        a = math.radians(degrees)
        c, s = math.cos(a), math.sin(a)
        return Part([(x * c - y * s, x * s + y * c, z) for x, y, z in self.points], self.triangles)

    def turned_x(self, degrees):
        a = math.radians(degrees)
        c, s = math.cos(a), math.sin(a)
        return Part([(x, y * c - z * s, y * s + z * c) for x, y, z in self.points], self.triangles)

    def outward(self):
        """Every triangle wound so that its normal points away from the part's centre."""
        n = len(self.points)
        centre = tuple(sum(p[k] for p in self.points) / n for k in range(3))
        tris = []
        for a, b, c in self.triangles:
            pa, pb, pc = self.points[a], self.points[b], self.points[c]
            normal = _cross(_sub(pb, pa), _sub(pc, pa))
            mid = tuple((pa[k] + pb[k] + pc[k]) / 3 for k in range(3))
            if _dot(normal, _sub(mid, centre)) < 0:
                b, c = c, b
            tris.append((a, b, c))
        return Part(self.points, tris)


def prism(sides, radius, height, top_radius=None, y0=0.0, phase=0.0):
    """A prism (or a frustum, or with top_radius 0 a cone) standing on y0, axis Y."""
    top = radius if top_radius is None else top_radius
    pts, tris = [], []
    for i in range(sides):
        a = phase + 2 * math.pi * i / sides
        pts.append((radius * math.cos(a), y0, radius * math.sin(a)))
    apex = top <= 1e-6
    if apex:
        pts.append((0.0, y0 + height, 0.0))
    else:
        for i in range(sides):
            a = phase + 2 * math.pi * i / sides
            pts.append((top * math.cos(a), y0 + height, top * math.sin(a)))
    for i in range(sides):
        j = (i + 1) % sides
        if apex:
            tris.append((i, j, sides))
        else:
            tris.append((i, j, sides + j))
            tris.append((i, sides + j, sides + i))
    for i in range(1, sides - 1):  # bottom
        tris.append((0, i, i + 1))
    if not apex:
        for i in range(1, sides - 1):
            tris.append((sides, sides + i, sides + i + 1))
    return Part(pts, tris).outward()


def box(sx, sy, sz, cx=0.0, cy=0.0, cz=0.0):
    pts = [(cx + x * sx / 2, cy + y * sy / 2, cz + z * sz / 2) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
    quads = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    tris = []
    for a, b, c, d in quads:
        tris += [(a, b, c), (a, c, d)]
    return Part(pts, tris).outward()


def wedge(sx, sy, sz, cx=0.0, cy=0.0, cz=0.0):
    """A box whose top slopes from full height at -z to nothing at +z (a ramp)."""
    hx, hz = sx / 2, sz / 2
    pts = [(cx - hx, cy, cz - hz), (cx + hx, cy, cz - hz), (cx - hx, cy, cz + hz), (cx + hx, cy, cz + hz),
           (cx - hx, cy + sy, cz - hz), (cx + hx, cy + sy, cz - hz)]
    tris = [(0, 1, 3), (0, 3, 2), (0, 4, 5), (0, 5, 1), (0, 2, 4), (1, 5, 3), (2, 3, 5), (2, 5, 4)]
    return Part(pts, tris).outward()


def _icosahedron():
    t = (1 + math.sqrt(5)) / 2
    pts = [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t), (0, -1, -t), (0, 1, -t),
           (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]
    tris = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4), (11, 10, 2),
            (10, 7, 6), (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8), (3, 8, 9), (4, 9, 5), (2, 4, 11),
            (6, 2, 10), (8, 6, 7), (9, 8, 1)]
    n = math.sqrt(1 + t * t)
    return [(x / n, y / n, z / n) for x, y, z in pts], tris


def ball(radius, seed, rough=0.18, squash=1.0, subdivide=False):
    """A rough low-poly ball: an icosahedron (optionally split once) with its corners pushed in and
    out at random. Still convex enough for the outward turn at these roughnesses."""
    pts, tris = _icosahedron()
    if subdivide:
        mids = {}
        def mid(i, j):
            key = (min(i, j), max(i, j))
            if key not in mids:
                a, b = pts[i], pts[j]
                m = tuple((a[k] + b[k]) / 2 for k in range(3))
                l = math.sqrt(_dot(m, m))
                pts.append(tuple(c / l for c in m))
                mids[key] = len(pts) - 1
            return mids[key]
        new = []
        for a, b, c in tris:
            ab, bc, ca = mid(a, b), mid(b, c), mid(c, a)
            new += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
        tris = new
    rng = random.Random(seed)
    out = []
    for x, y, z in pts:
        r = radius * (1 + rng.uniform(-rough, rough))
        out.append((x * r, y * r * squash, z * r))
    return Part(out, tris).outward()


def mesh_json(*parts):
    """The file's content: all parts in one list of positions and one of triangles."""
    positions, triangles = [], []
    for p in parts:
        base = len(positions) // 3
        for x, y, z in p.points:
            positions += [round(x, 3), round(y, 3), round(z, 3)]
        for a, b, c in p.triangles:
            triangles += [base + a, base + b, base + c]
    return {"positions": positions, "triangles": triangles}


def hull(points, eps=1e-6):
    """The convex hull of a few points (brute force over triples, fine for dozens): each face
    plane once, its points fanned around their centre."""
    pts = [tuple(float(c) for c in p) for p in points]
    n = len(pts)
    planes = []
    for i in range(n):
        for j in range(i + 1, n):
            for k in range(j + 1, n):
                normal = _cross(_sub(pts[j], pts[i]), _sub(pts[k], pts[i]))
                length = math.sqrt(_dot(normal, normal))
                if length < eps:
                    continue
                normal = tuple(c / length for c in normal)
                d = _dot(normal, pts[i])
                side = [_dot(normal, p) - d for p in pts]
                if all(s <= eps for s in side) or all(s >= -eps for s in side):
                    if all(s >= -eps for s in side):
                        normal, d = tuple(-c for c in normal), -d
                    if not any(abs(_dot(normal, q[0]) - 1) < 1e-5 and abs(q[1] - d) < 1e-5 for q in planes):
                        planes.append((normal, d))
    tris = []
    for normal, d in planes:
        on = [i for i, p in enumerate(pts) if abs(_dot(normal, p) - d) < 1e-5]
        centre = tuple(sum(pts[i][c] for i in on) / len(on) for c in range(3))
        # Two axes in the plane to sort the face's points by angle.
        ref = _sub(pts[on[0]], centre)
        axis2 = _cross(normal, ref)
        on.sort(key=lambda i: math.atan2(_dot(_sub(pts[i], centre), axis2), _dot(_sub(pts[i], centre), ref)))
        for t in range(1, len(on) - 1):
            tris.append((on[0], on[t], on[t + 1]))
    return Part(pts, tris).outward()


def bevel_box(sx, sy, sz, bevel, cx=0.0, cy=0.0, cz=0.0):
    """A box with its edges and corners cut off by `bevel`."""
    pts = []
    for x in (-1, 1):
        for y in (-1, 1):
            for z in (-1, 1):
                hx, hy, hz = sx / 2, sy / 2, sz / 2
                pts.append((cx + x * (hx - bevel), cy + y * hy, cz + z * (hz - bevel)))
                pts.append((cx + x * hx, cy + y * (hy - bevel), cz + z * (hz - bevel)))
                pts.append((cx + x * (hx - bevel), cy + y * (hy - bevel), cz + z * hz))
    return hull(pts)
