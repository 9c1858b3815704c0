#!/usr/bin/env python3
"""Writes the sample objects in objects/ as .k10 files.

    python3 tools/make_objects.py [output-directory]

Every object is a closed solid. Faces are convex, their first three vertices span a plane,
and they are wound so that the editor's normal (P1 - P2) x (P1 - P3) points out of the solid,
which makes an outward face run counter-clockwise on the screen when it faces the eye.
Coordinates are object coordinates (ox, oy, oz): +ox to the viewer's left, +oy toward the
viewer, +oz up. The script checks all of this before it writes anything.
"""

import os
import struct
import sys

# Colour ramps of the editor's palette.
GREY, RED, GREEN, YELLOW, CYAN, SLATE, PURPLE, BROWN = 1, 2, 3, 4, 5, 6, 7, 8
DARK_GREY, PEACH, MID_GREY, BLUE, ORANGE, PINK, LIGHT_GREY = 9, 10, 11, 12, 13, 14, 15

MAX_DOTS, MAX_POLYGONS, MAX_VERTICES = 300, 400, 25


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


class Solid:
    """Dots shared between faces (by position) and faces as lists of dot indices."""

    def __init__(self):
        self.dots = []
        self.index = {}
        self.faces = []  # (vertex list, colour)

    def dot(self, p):
        p = tuple(int(c) for c in p)
        if p not in self.index:
            self.index[p] = len(self.dots)
            self.dots.append(p)
        return self.index[p]

    def face(self, points, colour):
        """Adds a face given as points in outward (counter-clockwise from outside) order."""
        vertices = [self.dot(p) for p in points]
        # Start at a corner whose two neighbours make a plane: the first three decide.
        for start in range(len(vertices)):
            turned = vertices[start:] + vertices[:start]
            if normal(self.dots, turned) != (0, 0, 0):
                self.faces.append((turned, colour))
                return
        raise ValueError("a face without area")

    def add(self, other):
        for vertices, colour in other.faces:
            self.face([other.dots[v] for v in vertices], colour)


def normal(dots, vertices):
    """The editor's normal: (P1 - P2) x (P1 - P3) of the first three vertices."""
    p1, p2, p3 = (dots[v] for v in vertices[:3])
    return cross(sub(p1, p2), sub(p1, p3))


# --- Checks ------------------------------------------------------------------------------

def check(name, solid):
    dots, faces = solid.dots, solid.faces
    assert 1 <= len(dots) <= MAX_DOTS, (name, "dots", len(dots))
    assert len(faces) <= MAX_POLYGONS, (name, "faces", len(faces))
    for p in dots:
        assert all(-300 <= c <= 300 for c in p), (name, "coordinate out of range", p)
    edges = {}
    volume6 = 0
    for vertices, colour in faces:
        assert 3 <= len(vertices) <= MAX_VERTICES and 1 <= colour <= 15, (name, vertices)
        n = normal(dots, vertices)
        assert n != (0, 0, 0), (name, "first three vertices span no plane", vertices)
        # Planar and convex, turning the same way as the first corner everywhere.
        k = len(vertices)
        for i in range(k):
            a, b, c = (dots[vertices[(i + j) % k]] for j in range(3))
            assert dot(sub(a, dots[vertices[0]]), n) == 0, (name, "not planar", vertices)
            assert dot(cross(sub(b, a), sub(c, b)), n) >= 0, (name, "not convex", vertices)
        for i in range(k):
            edge = (vertices[i], vertices[(i + 1) % k])
            assert edge not in edges, (name, "edge used twice the same way", edge)
            edges[edge] = True
        # Signed volume (times 6) from a fan of each face: positive when faces point out.
        for i in range(1, k - 1):
            a, b, c = (dots[vertices[0]], dots[vertices[i]], dots[vertices[i + 1]])
            volume6 += dot(a, cross(b, c))
    for a, b in edges:
        assert (b, a) in edges, (name, "open edge", (a, b))
    assert volume6 > 0, (name, "faces point inward")


def write(path, solid):
    values = [len(solid.dots)]
    for p in solid.dots:
        values += list(p)
    values.append(len(solid.faces))
    for vertices, colour in solid.faces:
        values += [len(vertices)] + vertices + [colour]
    with open(path, "wb") as f:
        f.write(struct.pack("<%dh" % len(values), *values))


# --- Shapes ------------------------------------------------------------------------------

def box(x0, x1, y0, y1, z0, z1, colours):
    """An axis-aligned box; colours for the faces toward +ox, -ox, +oy, -oy, +oz, -oz."""
    s = Solid()
    left, right, front, back, top, bottom = colours
    s.face([(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)], left)
    s.face([(x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0)], right)
    s.face([(x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0)], front)
    s.face([(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)], back)
    s.face([(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)], top)
    s.face([(x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (x1, y0, z0)], bottom)
    return s


def signed_area(points):
    return sum(p[0] * q[1] - q[0] * p[1] for p, q in zip(points, points[1:] + points[:1]))


def extrude(pieces, thickness, colour, du=0, scale=1.0):
    """A flat shape seen from the front, extruded toward and away from the viewer.

    pieces: convex 2D pieces (u to the screen's right, v up) that meet edge to edge; corners
    shared by two pieces must be corners of both. The edges used by one piece only form the
    outline, which gets the side walls.
    """
    pieces = [p if signed_area(p) > 0 else list(reversed(p)) for p in pieces]
    t = thickness // 2

    def at(p, y):
        # u runs to the screen's right, which is -ox
        return (-round((p[0] + du) * scale), y, round(p[1] * scale))

    s = Solid()
    used = set()
    for piece in pieces:
        # Counter-clockwise seen from the front is counter-clockwise seen from +oy.
        s.face([at(p, t) for p in piece], colour)
        s.face([at(p, -t) for p in reversed(piece)], colour)
        for a, b in zip(piece, piece[1:] + piece[:1]):
            used.add((a, b))
    for a, b in used:
        if (b, a) not in used:
            s.face([at(a, t), at(a, -t), at(b, -t), at(b, t)], colour)
    return s


def letter_k():
    bar = [(0, -80), (30, -80), (30, -30), (30, 30), (30, 80), (0, 80)]
    hub = [(30, -30), (60, 0), (30, 30)]
    upper_arm = [(30, 30), (60, 0), (120, 80), (80, 80)]
    lower_arm = [(60, 0), (30, -30), (80, -80), (120, -80)]
    return [bar, hub, upper_arm, lower_arm]


def ring(outer, inner):
    """Quads between two loops of equal length; the inner loop is the hole."""
    k = len(outer)
    return [[outer[i], outer[(i + 1) % k], inner[(i + 1) % k], inner[i]] for i in range(k)]


def letter_o():
    outer = [(20, -80), (100, -80), (120, -55), (120, 55), (100, 80), (20, 80), (0, 55), (0, -55)]
    inner = [(42, -50), (78, -50), (90, -35), (90, 35), (78, 50), (42, 50), (30, 35), (30, -35)]
    return ring(outer, inner)


def letter_b():
    # Upper bowl (v 0..80) and the wider lower bowl (v -80..0) against a vertical bar.
    A = [(30, 80), (84, 80), (104, 60), (104, 22), (84, 0), (30, 0)]
    a = [(30, 56), (74, 56), (80, 50), (80, 30), (74, 24), (30, 24)]
    C = [(30, 0), (92, 0), (116, -22), (116, -58), (94, -80), (30, -80)]
    c = [(30, -24), (82, -24), (90, -32), (90, -50), (82, -56), (30, -56)]
    upper = [[a[i], a[i + 1], A[i + 1], A[i]] for i in range(5)]
    lower = [[c[i], c[i + 1], C[i + 1], C[i]] for i in range(5)]
    lower[0] = [c[0], c[1], C[1], A[4], C[0]]  # the upper bowl's corner lies on this edge
    bar = [(0, -80), C[5], c[5], c[0], C[0], a[5], a[0], A[0], (0, 80)]
    return [bar] + upper + lower


def kob():
    s = Solid()
    s.add(extrude(letter_k(), 56, RED, du=-195, scale=1.4))
    s.add(extrude(letter_o(), 56, ORANGE, du=-60, scale=1.4))
    s.add(extrude(letter_b(), 56, BLUE, du=77, scale=1.4))
    return s


def cube():
    # One colour per side: user's left, right, front, back, top, bottom.
    return box(-100, 100, -100, 100, -100, 100, [BLUE, YELLOW, RED, GREEN, LIGHT_GREY, PURPLE])


def house():
    s = Solid()
    w, d, h, ridge = 120, 90, 80, 150  # half width (ox), half depth (oy), eave and ridge height
    fl, fr, bl, br = (w, d), (-w, d), (w, -d), (-w, -d)  # front-left, front-right, back-...

    def at(c, z):
        return (c[0], c[1], z)

    # Gable walls (front and back) are pentagons under the ridge.
    s.face([at(fr, -h), at(fr, h), (0, d, ridge), at(fl, h), at(fl, -h)], PEACH)
    s.face([at(bl, -h), at(bl, h), (0, -d, ridge), at(br, h), at(br, -h)], PEACH)
    s.face([at(fl, -h), at(fl, h), at(bl, h), at(bl, -h)], PEACH)
    s.face([at(br, -h), at(br, h), at(fr, h), at(fr, -h)], PEACH)
    s.face([at(fl, h), (0, d, ridge), (0, -d, ridge), at(bl, h)], RED)
    s.face([at(br, h), (0, -d, ridge), (0, d, ridge), at(fr, h)], RED)
    s.face([at(fl, -h), at(bl, -h), at(br, -h), at(fr, -h)], BROWN)
    return s


def ship():
    """A lofted hull: cross-sections along ox, the nose toward +ox (the viewer's left in the
    front view), wings swept back; each band between two sections is made of triangles."""
    nose = (220, 0, 0)
    # (ox, corners as (oy, oz)), counter-clockwise seen from the nose: top, the right-hand
    # shoulder and wing tip (toward -oy), bottom, then the left-hand side.
    sections = [
        (120, [(0, 30), (-25, 15), (-35, 0), (0, -20), (35, 0), (25, 15)]),
        (-40, [(0, 45), (-35, 20), (-150, 0), (0, -25), (150, 0), (35, 20)]),
        (-140, [(0, 35), (-30, 15), (-200, -5), (0, -20), (200, -5), (30, 15)]),
    ]
    k = 6

    def at(x, c):
        return (x, c[0], c[1])

    def hull_colour(a, b):
        return LIGHT_GREY if a[1] + b[1] > 0 else MID_GREY

    s = Solid()
    x0, first = sections[0]
    for i in range(k):
        a, b = first[i], first[(i + 1) % k]
        s.face([nose, at(x0, a), at(x0, b)], CYAN if a[1] + b[1] > 0 else RED)
    for (xa, ring_a), (xb, ring_b) in zip(sections, sections[1:]):
        for i in range(k):
            a0, a1 = ring_a[i], ring_a[(i + 1) % k]
            b0, b1 = ring_b[i], ring_b[(i + 1) % k]
            s.face([at(xa, a0), at(xb, b0), at(xb, b1)], hull_colour(a0, a1))
            s.face([at(xa, a0), at(xb, b1), at(xa, a1)], hull_colour(a0, a1))
    # The rear is not convex (the wings reach out), so it is a fan round its centre.
    xr, last = sections[-1]
    centre = (xr, 0, 0)
    for i in range(k):
        a, b = last[i], last[(i + 1) % k]
        s.face([centre, at(xr, b), at(xr, a)], ORANGE)
    return s


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "objects")
    objects = {"kob.k10": kob(), "cube.k10": cube(), "house.k10": house(), "ship.k10": ship()}
    for name, solid in objects.items():
        check(name, solid)
    os.makedirs(out, exist_ok=True)
    for name, solid in objects.items():
        write(os.path.join(out, name), solid)
        print("%-10s %3d dots %3d polygons" % (name, len(solid.dots), len(solid.faces)))


if __name__ == "__main__":
    main()
