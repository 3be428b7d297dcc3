#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A lit picture's files as an independent reader (OpenImageIO) sees them.

  lit_files.py passes EXR WIDTH HEIGHT [X Y FULL_WIDTH FULL_HEIGHT]
      the ten 32-bit float passes of a WIDTH x HEIGHT picture, or of a tile at X, Y of a
      FULL_WIDTH x FULL_HEIGHT picture (its data and display windows, its "Vexalon tile"
      attribute); A a coverage, Z +infinity exactly where A is 0, N a unit vector where
      A > 0 and 0 elsewhere, Shadow and AO within 0 to 1 and 0 where A is 0,
      and both object and background in the picture.
  lit_files.py coverage EXR N
      every A is a multiple of 1 / N^2: the share of a pixel's N x N rays that hit.
  lit_files.py same-pixels FILE FILE
      both files decode to the same 8-bit pixels (a BMP against a PNG, say).

Exit status 0 when the files are so."""

import sys

import numpy
import OpenImageIO as oiio

CHANNELS = ["R", "G", "B", "A", "Z", "N.X", "N.Y", "N.Z", "Shadow", "AO"]


def read(path):
    image = oiio.ImageInput.open(path)
    if image is None:
        sys.exit(f"{path}: {oiio.geterror()}")
    layout = getattr(image, "sp" "ec")()
    pixels = image.read_image(format=oiio.FLOAT)
    image.close()
    return layout, pixels


def passes(path, width, height, place):
    layout, pixels = read(path)
    names = list(layout.channelnames)
    if sorted(names) != sorted(CHANNELS):
        sys.exit(f"{path}: channels {names}")
    if any(str(layout.channelformat(k)) != "float" for k in range(layout.nchannels)):
        sys.exit(f"{path}: not every channel is a 32-bit float")
    if (layout.width, layout.height) != (width, height):
        sys.exit(f"{path}: {layout.width} x {layout.height}, not {width} x {height}")
    x, y, full_width, full_height = place if place else (0, 0, width, height)
    windows = (layout.x, layout.y, layout.full_x, layout.full_y, layout.full_width,
               layout.full_height)
    if windows != (x, y, 0, 0, full_width, full_height):
        sys.exit(f"{path}: windows {windows}")
    text = layout.get_string_attribute("Vexalon tile")
    if place and not text.startswith(f"region {x},{y},{width},{height} of "
                                     f"{full_width}x{full_height} lit "):
        sys.exit(f"{path}: tile attribute '{text}'")
    if not place and text:
        sys.exit(f"{path}: a whole picture with a tile attribute '{text}'")
    p = {name: pixels[:, :, names.index(name)] for name in names}
    a = p["A"]
    miss, hit = a == 0.0, a > 0.0
    if numpy.any((a < 0.0) | (a > 1.0)):
        sys.exit(f"{path}: A outside 0 to 1")
    if not (numpy.all(numpy.isposinf(p["Z"][miss])) and numpy.all(numpy.isfinite(p["Z"][hit]))):
        sys.exit(f"{path}: Z is not +infinity exactly where A is 0")
    length = numpy.sqrt(p["N.X"] ** 2 + p["N.Y"] ** 2 + p["N.Z"] ** 2)
    if numpy.any(numpy.abs(length[hit] - 1.0) > 1e-3) or numpy.any(length[miss] != 0.0):
        sys.exit(f"{path}: N is not a unit vector where A > 0 and 0 elsewhere")
    for name in ("Shadow", "AO"):
        if numpy.any((p[name] < 0.0) | (p[name] > 1.0)) or numpy.any(p[name][miss] != 0.0):
            sys.exit(f"{path}: {name} outside 0 to 1, or not 0 where A is 0")
    for name in "RGB":
        if numpy.any(p[name] < 0.0) or not numpy.all(numpy.isfinite(p[name])):
            sys.exit(f"{path}: {name} negative or not finite")
    if not place and (hit.all() or miss.all()):
        sys.exit(f"{path}: the picture should have both object and background")
    print(f"{path}: the passes of a {width} x {height} lit picture")


def coverage(path, n):
    layout, pixels = read(path)
    a = pixels[:, :, list(layout.channelnames).index("A")] * (n * n)
    if numpy.any(numpy.abs(a - numpy.round(a)) > 1e-4):
        sys.exit(f"{path}: a coverage that is no multiple of 1/{n * n}")
    if not numpy.any((a > 0.5) & (a < n * n - 0.5)):
        sys.exit(f"{path}: no pixel partly covered")
    print(f"{path}: coverages in steps of 1/{n * n}")


def same_pixels(first, second):
    _, a = read(first)
    _, b = read(second)
    if a.shape != b.shape or numpy.any(numpy.round(a * 255) != numpy.round(b * 255)):
        sys.exit(f"{first} and {second} decode to different pixels")
    print(f"{first} and {second}: the same pixels")


def main():
    what = sys.argv[1]
    if what == "passes":
        numbers = [int(v) for v in sys.argv[3:]]
        passes(sys.argv[2], numbers[0], numbers[1], numbers[2:] if len(numbers) > 2 else None)
    elif what == "coverage":
        coverage(sys.argv[2], int(sys.argv[3]))
    elif what == "same-pixels":
        same_pixels(sys.argv[2], sys.argv[3])
    else:
        sys.exit(f"no check {what}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
