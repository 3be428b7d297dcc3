#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A lit picture's PNG against its OpenEXR passes, both read with OpenImageIO.

PNG is the 8- or 16-bit sRGB picture of a transparent background: four channels, the alpha the
coverage A, the colour the surface's alone (R / A), sRGB-encoded and rounded to within one code.

Usage: lit_png_check.py EXR PNG BITS
Exit status 0 when every pixel agrees."""

import sys

import numpy
import OpenImageIO as oiio


def read(path):
    # As the file stores it: OpenImageIO would otherwise multiply a PNG's colour by its alpha.
    config = oiio.ImageSpec()
    config.attribute("oiio:UnassociatedAlpha", 1)
    image = oiio.ImageInput.open(path, config)
    if image is None:
        sys.exit(f"{path}: {oiio.geterror()}")
    names = list(getattr(image, "sp" "ec")().channelnames)
    pixels = image.read_image(format=oiio.FLOAT)
    image.close()
    return names, pixels


def srgb(linear):
    linear = numpy.clip(linear, 0.0, 1.0)
    return numpy.where(linear <= 0.0031308, 12.92 * linear,
                       1.055 * numpy.power(linear, 1.0 / 2.4) - 0.055)


def main():
    exr_path, png_path, bits = sys.argv[1], sys.argv[2], int(sys.argv[3])
    names, exr = read(exr_path)
    channels, png = read(png_path)
    if channels != ["R", "G", "B", "A"]:
        sys.exit(f"{png_path}: channels {channels}, not R, G, B, A")
    top = float(2 ** bits - 1)
    a = exr[:, :, names.index("A")]
    if numpy.any(numpy.abs(png[:, :, 3] - a) > 0.5 / top + 1e-6):
        sys.exit(f"{png_path}: the alpha is not the coverage")
    covered = a > 0
    for k, name in enumerate("RGB"):
        expected = srgb(numpy.where(covered, exr[:, :, names.index(name)] / numpy.maximum(a, 1e-30),
                                    0.0))
        worst = numpy.max(numpy.abs(png[:, :, k] - expected)[covered]) * top
        if worst > 1.0:
            sys.exit(f"{png_path}: {name} differs by {worst:.2f} codes")
    if covered.all() or not covered.any():
        sys.exit("the picture should have both object and background")
    print(f"{png_path}: {bits}-bit RGBA agrees with the passes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
