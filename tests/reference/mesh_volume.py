#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The volume and bounding box of the set in the view box, counted on a grid, apart from the
mesh export's C++.

Every cell of a grid of CELLS cells along the box's longest edge (the others in proportion) is
in the set when its centre is: the centre turned about the box's centre by the three angles
(x, then y, then z), then the orbit q -> q^2 + c from (x, y, z, 4th-Dimension) iterated with
every formula's result rounded to a single, as the classic engine stores it; in the set when
the last squared norm is at most 2. Prints the count, the volume of the cells in the set and
their bounding box in view space with z negated (as the mesh files hold it):
  count N
  volume V
  low X Y Z
  high X Y Z

Usage: mesh_volume.py CELLS [KEY=VALUE...], keys as in a parameter file (MinX ... MaxZ,
RotateX, RotateY, RotateZ, i, j, k, l, 4th-Dimension, MaxIterations); the rest are defaults."""

import math
import sys

import numpy as np

DEFAULTS = {
    "MinX": -1.33, "MinY": -1.0, "MinZ": -1.7, "MaxX": 1.33, "MaxY": 1.0, "MaxZ": 1.7,
    "RotateX": 0.0, "RotateY": 0.0, "RotateZ": 0.0,
    "i": -0.456426, "j": 0.510553, "k": 0.1224, "l": -0.0924,
    "4th-Dimension": 0.0, "MaxIterations": 20,
}
PI = 3.141592653589793


def single(value):
    """Rounds doubles (a number or an array) to the nearest singles, kept as doubles."""
    return np.asarray(value, dtype=np.float64).astype(np.float32).astype(np.float64)


def scalar(value):
    return float(single(value))


def parse(args):
    p = dict(DEFAULTS)
    for arg in args:
        key, value = arg.split("=", 1)
        if key not in p:
            raise SystemExit(f"unknown key {key}")
        p[key] = int(value) if key == "MaxIterations" else float(value)
    for key in p:
        if key != "MaxIterations":
            p[key] = scalar(p[key])
    return p


def turn(p, x, y, z):
    """The points turned about the box's centre, every step stored as a single."""
    centre = [scalar((p["Min" + a] + p["Max" + a]) / 2.0) for a in "XYZ"]
    cos = [scalar(math.cos(p["Rotate" + a] * PI / 180.0)) for a in "XYZ"]
    sin = [scalar(math.sin(p["Rotate" + a] * PI / 180.0)) for a in "XYZ"]
    x0, y0, z0 = single(x - centre[0]), single(y - centre[1]), single(z - centre[2])
    y1 = single(cos[0] * y0 - sin[0] * z0)
    z1 = single(sin[0] * y0 + cos[0] * z0)
    x2 = single(cos[1] * x0 + sin[1] * z1)
    z2 = single(cos[1] * z1 - sin[1] * x0)
    x3 = single(cos[2] * x2 - sin[2] * y1)
    y3 = single(sin[2] * x2 + cos[2] * y1)
    return single(x3 + centre[0]), single(y3 + centre[1]), single(z2 + centre[2])


def in_set(p, x, y, z):
    ci, cj, ck, cl = p["i"], p["j"], p["k"], p["l"]
    a, b, c = x, y, z
    d = np.full_like(a, p["4th-Dimension"])
    m = np.zeros_like(a)
    going = np.ones(a.shape, dtype=bool)
    for n in range(1, max(1, p["MaxIterations"]) + 1):
        ga, gb, gc, gd = a[going], b[going], c[going], d[going]
        t = single(ga + ga)
        a1 = single(ga * ga - gb * gb - gc * gc - gd * gd + ci)
        b1 = single(cj + t * gb)
        c1 = single(ck + t * gc)
        d1 = single(cl + t * gd)
        mg = single(a1 * a1 + b1 * b1 + c1 * c1 + d1 * d1)
        m[going] = mg
        a[going], b[going], c[going], d[going] = a1, b1, c1, d1
        still = mg < 2.0
        idx = np.flatnonzero(going)
        going[idx[~still]] = False
        if n >= p["MaxIterations"] or not going.any():
            break
    return m <= 2.0


def main():
    cells = int(sys.argv[1])
    p = parse(sys.argv[2:])
    low = [p["Min" + a] for a in "XYZ"]
    length = [p["Max" + a] - p["Min" + a] for a in "XYZ"]
    longest = max(length)
    counts = [max(1, int(cells * s / longest + 0.5)) for s in length]
    size = [length[a] / counts[a] for a in range(3)]
    xs = np.array([low[0] + (n + 0.5) * size[0] for n in range(counts[0])])
    ys = np.array([low[1] + (n + 0.5) * size[1] for n in range(counts[1])])
    total = 0
    box_low, box_high = [math.inf] * 3, [-math.inf] * 3
    gx, gy = np.meshgrid(xs, ys, indexing="ij")
    ix, iy = np.meshgrid(np.arange(counts[0]), np.arange(counts[1]), indexing="ij")
    for nz in range(counts[2]):
        z = low[2] + (nz + 0.5) * size[2]
        x, y, zz = turn(p, single(gx.ravel()), single(gy.ravel()),
                        single(np.full(gx.size, z)))
        inside = in_set(p, x, y, zz)
        found = int(inside.sum())
        if found == 0:
            continue
        total += found
        cx, cy = ix.ravel()[inside], iy.ravel()[inside]
        for axis, cell in ((0, cx), (1, cy)):
            box_low[axis] = min(box_low[axis], low[axis] + cell.min() * size[axis])
            box_high[axis] = max(box_high[axis], low[axis] + (cell.max() + 1) * size[axis])
        box_low[2] = min(box_low[2], low[2] + nz * size[2])
        box_high[2] = max(box_high[2], low[2] + (nz + 1) * size[2])
    print(f"count {total}")
    print(f"volume {total * size[0] * size[1] * size[2]:.9g}")
    # z negated: the file's z runs toward the viewer.
    print(f"low {box_low[0]:.9g} {box_low[1]:.9g} {-box_high[2]:.9g}")
    print(f"high {box_high[0]:.9g} {box_high[1]:.9g} {-box_low[2]:.9g}")


if __name__ == "__main__":
    main()
