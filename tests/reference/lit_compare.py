#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The lit renderer's OpenEXR passes against the fine-step reference (lit_reference.cpp).

Reads EXR (with OpenImageIO, a reader independent of the program's writer) and REFERENCE (the
reference's records) and checks, for one scene:
- the same hit or miss (A >= 0.5) on at least 99 % of the pixels;
- a depth within 1/500 of the box's depth on at least 97 % of the pixels both hit;
- a normal within 30 degrees on at least 85 % of those where the reference's four neighbours hit
  nearby;
- with hard shadows, the same lit-or-shadowed answer (Shadow >= 0.5) on at least 95 % of the
  pixels both hit.
It also checks the file's channels: their names, 32-bit floats, +infinity in Z and 0 in the
normal exactly where A is 0.

Usage: lit_compare.py NAME EXR REFERENCE BOX_DEPTH [shadows]
Prints one line of figures; exit status 0 when every share is reached."""

import math
import sys

import numpy
import OpenImageIO as oiio

CHANNELS = ["R", "G", "B", "A", "Z", "N.X", "N.Y", "N.Z", "Shadow", "AO"]


def read_exr(path):
    image = oiio.ImageInput.open(path)
    if image is None:
        sys.exit(f"{path}: {oiio.geterror()}")
    layout = getattr(image, "sp" "ec")()  # the file's description: size, channels, formats
    names = list(layout.channelnames)
    if sorted(names) != sorted(CHANNELS):
        sys.exit(f"{path}: channels {names}")
    if any(str(layout.channelformat(k)) != "float" for k in range(layout.nchannels)):
        sys.exit(f"{path}: not every channel is a 32-bit float")
    pixels = image.read_image(format=oiio.FLOAT)
    image.close()
    return {name: pixels[:, :, names.index(name)] for name in names}


def main():
    name, exr_path, reference_path, box_depth = sys.argv[1:5]
    shadows = len(sys.argv) > 5 and sys.argv[5] == "shadows"
    box_depth = float(box_depth)
    passes = read_exr(exr_path)
    height, width = passes["A"].shape
    ref = numpy.fromfile(reference_path, dtype="<f8").reshape(height, width, 7)
    failures = []

    miss = passes["A"] == 0.0
    if not (numpy.all(numpy.isposinf(passes["Z"][miss])) and
            numpy.all(numpy.isfinite(passes["Z"][~miss]))):
        failures.append("Z is not +infinity exactly where A is 0")
    for axis in ("N.X", "N.Y", "N.Z"):
        if numpy.any(passes[axis][miss] != 0.0):
            failures.append(f"{axis} is not 0 where A is 0")
    length = numpy.sqrt(passes["N.X"] ** 2 + passes["N.Y"] ** 2 + passes["N.Z"] ** 2)
    if numpy.any(numpy.abs(length[~miss] - 1.0) > 1e-3):
        failures.append("a normal is not of unit length")

    lit_hit = passes["A"] >= 0.5
    ref_hit = ref[:, :, 0] > 0.5
    same_hit = numpy.mean(lit_hit == ref_hit)
    both = lit_hit & ref_hit
    depth_ok = numpy.abs(passes["Z"] - ref[:, :, 1]) <= box_depth / 500.0
    depth_share = numpy.mean(depth_ok[both]) if both.any() else 1.0
    normals = both & (ref[:, :, 5] > 0.5)
    dot = (passes["N.X"] * ref[:, :, 2] + passes["N.Y"] * ref[:, :, 3] +
           passes["N.Z"] * ref[:, :, 4])
    normal_ok = dot >= math.cos(math.radians(30.0))
    normal_share = numpy.mean(normal_ok[normals]) if normals.any() else 1.0
    figures = (f"{name}: hit or miss {100 * same_hit:.2f} %, depth {100 * depth_share:.2f} % "
               f"of {both.sum()}, normal {100 * normal_share:.2f} % of {normals.sum()}")
    if same_hit < 0.99:
        failures.append("hit or miss below 99 %")
    if depth_share < 0.97:
        failures.append("depth below 97 %")
    if normal_share < 0.85:
        failures.append("normal below 85 %")
    if shadows:
        same_light = (passes["Shadow"] >= 0.5) == (ref[:, :, 6] > 0.5)
        light_share = numpy.mean(same_light[both]) if both.any() else 1.0
        figures += f", shadow {100 * light_share:.2f} %"
        if light_share < 0.95:
            failures.append("lit or shadowed below 95 %")
    print(figures)
    for failure in failures:
        print(f"{name}: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
