#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The view geometry of one rotated view, computed apart from the engine's C++.

Every quantity the engine stores is a single: here each one is rounded through
struct's 4-byte float, and each formula is evaluated in Python's doubles in the
order the engine writes it. Prints the fields as C hex floats, the way
engine_exactness_test.cpp holds them.

Usage: view_geometry.py [ROTATE_X ROTATE_Y ROTATE_Z WIDTH HEIGHT]
(default: 30 45 60 320 240, with the default view box and steps)."""

import math
import struct
import sys


def single(value):
    """Rounds a double to the nearest single, as storing a float does."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def hex_single(value):
    """A single as a C hex float literal, e.g. -0x1.275504p+0f."""
    if value == 0.0:
        return ("-" if math.copysign(1.0, value) < 0 else "") + "0x0p+0f"
    mantissa, exponent = value.hex().split("p")
    mantissa = mantissa.rstrip("0").rstrip(".")
    return f"{mantissa}p{exponent}f"


MIN_X, MIN_Y, MIN_Z = single(-1.33), single(-1.0), single(-1.7)
MAX_X, MAX_Y, MAX_Z = single(1.33), single(1.0), single(1.7)
STEP, FINE_STEP = 200, 20
PI = 3.141592653589793


def geometry(rotate_x, rotate_y, rotate_z, width, height):
    g = {}
    g["PixelWidth"] = single((MAX_X - MIN_X) / width)
    g["PixelHeight"] = single((MAX_Y - MIN_Y) / height)
    g["DepthStep"] = single((MAX_Z - MIN_Z) / STEP)
    g["FineDepthStep"] = single(g["DepthStep"] / FINE_STEP)
    centre = [single((MIN_X + MAX_X) / 2.0), single((MIN_Y + MAX_Y) / 2.0),
              single((MIN_Z + MAX_Z) / 2.0)]
    angles = [single(a) * PI / 180.0 for a in (rotate_x, rotate_y, rotate_z)]
    cos = [single(math.cos(a)) for a in angles]
    sin = [single(math.sin(a)) for a in angles]

    def rotate(p):
        x0, y0, z0 = (single(p[n] - centre[n]) for n in range(3))
        y1 = single(cos[0] * y0 - sin[0] * z0)
        z1 = single(sin[0] * y0 + cos[0] * z0)
        x2 = single(cos[1] * x0 + sin[1] * z1)
        z2 = single(cos[1] * z1 - sin[1] * x0)
        x3 = single(cos[2] * x2 - sin[2] * y1)
        y3 = single(sin[2] * x2 + cos[2] * y1)
        return [single(x3 + centre[0]), single(y3 + centre[1]), single(z2 + centre[2])]

    def step(end, origin, divisor):
        return [single((end[n] - origin[n]) / divisor) for n in range(3)]

    origin = rotate([MIN_X, MIN_Y, MIN_Z])
    g["Centre"] = centre
    g["CosRotation"] = cos
    g["SinRotation"] = sin
    g["PixelStep"] = step(rotate([MAX_X, MIN_Y, MIN_Z]), origin, width)
    g["RowStep"] = step(rotate([MIN_X, MAX_Y, MIN_Z]), origin, height)
    g["RayStep"] = step(rotate([MIN_X, MIN_Y, MAX_Z]), origin, STEP)
    g["FineRayStep"] = [single(s / FINE_STEP) for s in g["RayStep"]]
    g["Origin"] = origin
    return g


def main():
    args = sys.argv[1:] or ["30", "45", "60", "320", "240"]
    rx, ry, rz = (single(float(a)) for a in args[:3])
    g = geometry(rx, ry, rz, int(args[3]), int(args[4]))
    for name in ("Centre", "CosRotation", "SinRotation", "PixelStep", "RowStep", "RayStep",
                 "FineRayStep", "PixelWidth", "PixelHeight", "DepthStep", "FineDepthStep",
                 "Origin"):
        value = g[name]
        if isinstance(value, list):
            print(f"{name}: {{{', '.join(hex_single(v) for v in value)}}}")
        else:
            print(f"{name}: {hex_single(value)}")


if __name__ == "__main__":
    main()
