#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Turning the box by hand, worked out apart from the program's C++.

The box's rotation is M = Rz(RotateZ) . Ry(RotateY) . Rx(RotateX), each angle a single widened to
double. A drag by (dx, dy) pixels over a W x H picture gives M . Ry(180 dx / W) . Rx(180 dy / H);
an arrow key turns by 15 degrees. The new angles are angles of that matrix, each in (-180, 180]
(RotateX = 0 where RotateY is +-90), rounded once to singles. A Ctrl+wheel notch adds 0.05 (with
Shift 0.005) to the fourth coordinate, the double sum rounded once.

Usage: turning.py STEP...   each STEP one of
    drag:W:H:DX:DY   right, left, up, down   wheel:N   fine:N   (N notches, up positive)
    set:X:Y:Z[:FOURTH]   (the angles, and the fourth coordinate, become these singles)
starting from the defaults (every angle 0, fourth coordinate 0). Prints the lines
RotateX=..., RotateY=..., RotateZ=..., 4th-Dimension=... as a parameter file writes them ("%f");
with --hex first, the four singles as C hex floats instead."""

import math
import struct
import sys


def single(value):
    """Rounds a double to the nearest single, as storing a float does."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def hex_single(value):
    if value == 0.0:
        return ("-" if math.copysign(1.0, value) < 0 else "") + "0x0p+0f"
    mantissa, exponent = value.hex().split("p")
    mantissa = mantissa.rstrip("0").rstrip(".")
    return f"{mantissa}p{exponent}f"


def radians(degrees):
    return degrees * math.pi / 180.0


def rx(a):
    c, s = math.cos(radians(a)), math.sin(radians(a))
    return [[1.0, 0.0, 0.0], [0.0, c, -s], [0.0, s, c]]


def ry(b):
    c, s = math.cos(radians(b)), math.sin(radians(b))
    return [[c, 0.0, s], [0.0, 1.0, 0.0], [-s, 0.0, c]]


def rz(c_angle):
    c, s = math.cos(radians(c_angle)), math.sin(radians(c_angle))
    return [[c, -s, 0.0], [s, c, 0.0], [0.0, 0.0, 1.0]]


def mul(a, b):
    return [[a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] for c in range(3)]
            for r in range(3)]


def matrix(angles):
    x, y, z = angles
    return mul(rz(z), mul(ry(y), rx(x)))


def half_open(degrees):
    return degrees + 360.0 if degrees <= -180.0 else degrees


def angles_of(m):
    cos_y = math.hypot(m[0][0], m[1][0])
    y = math.atan2(-m[2][0], cos_y) * 180.0 / math.pi
    if cos_y < 1e-9:
        return [0.0, y, half_open(math.atan2(-m[0][1], m[1][1]) * 180.0 / math.pi)]
    return [half_open(math.atan2(m[2][1], m[2][2]) * 180.0 / math.pi), y,
            half_open(math.atan2(m[1][0], m[0][0]) * 180.0 / math.pi)]


def stored(degrees):
    value = single(degrees)
    return 180.0 if value == -180.0 else value + 0.0  # -0 becomes 0


def turn(angles, about_y, about_x):
    m = mul(matrix(angles), mul(ry(about_y), rx(about_x)))
    return [stored(a) for a in angles_of(m)]


ARROWS = {"right": (15.0, 0.0), "left": (-15.0, 0.0), "down": (0.0, 15.0), "up": (0.0, -15.0)}


def apply(state, step):
    angles, fourth = state
    kind, *args = step.split(":")
    if kind == "set":
        return [single(float(a)) for a in args[:3]], single(float(args[3]) if len(args) > 3 else fourth)
    if kind == "drag":
        w, h, dx, dy = (int(a) for a in args)
        return turn(angles, 180.0 * dx / w, 180.0 * dy / h), fourth
    if kind in ARROWS:
        return turn(angles, *ARROWS[kind]), fourth
    if kind in ("wheel", "fine"):
        notch = 0.05 if kind == "wheel" else 0.005
        for _ in range(abs(int(args[0]))):
            fourth = single(fourth + (notch if int(args[0]) > 0 else -notch))
        return angles, fourth
    raise SystemExit(f"unknown step {step}")


def main():
    args = sys.argv[1:]
    as_hex = bool(args) and args[0] == "--hex"
    state = ([0.0, 0.0, 0.0], 0.0)
    for step in args[1:] if as_hex else args:
        state = apply(state, step)
    (x, y, z), fourth = state
    if as_hex:
        print(", ".join(hex_single(v) for v in (x, y, z, fourth)))
        return
    for key, value in (("RotateX", x), ("RotateY", y), ("RotateZ", z), ("4th-Dimension", fourth)):
        print(f"{key}={value:f}")


if __name__ == "__main__":
    main()
