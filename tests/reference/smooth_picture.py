#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A smooth picture computed apart from the C++, from the N-times indexed picture.

Reads SAMPLES.png, an 8-bit palette PNG of the N-times picture (or of the N-times region of a
tile), averages each N x N block of its pixels in linear light as the smooth picture's formula
states (the linear values summed in row-major order, divided by N * N, turned back into a
display value and rounded to 8 or 16 bits) and compares the result with SMOOTH, an RGB PNG of 8
or 16 bits or a 24-bit BMP. The PNG and BMP readers are written out here too.

Usage: smooth_picture.py SAMPLES.png N SMOOTH
Exit status 0 when every component is equal; else the first difference is printed."""

import math
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: no PNG"
    at, idat, palette = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"PLTE":
            palette = [tuple(body[k:k + 3]) for k in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = {3: 1, 2: 3}[colour]
    pixel = channels * depth // 8
    stride = width * pixel
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for k in range(stride):
            left = line[k - pixel] if k >= pixel else 0
            up = previous[k]
            corner = previous[k - pixel] if k >= pixel else 0
            if kind == 1:
                line[k] = (line[k] + left) & 255
            elif kind == 2:
                line[k] = (line[k] + up) & 255
            elif kind == 3:
                line[k] = (line[k] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[k] = (line[k] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    if colour == 3:
        return width, height, 8, [[palette[i] for i in row] for row in rows]
    size = depth // 8
    values = []
    for row in rows:
        components = [int.from_bytes(row[k:k + size], "big") for k in range(0, len(row), size)]
        values.append([tuple(components[k:k + 3]) for k in range(0, len(components), 3)])
    return width, height, depth, values


def read_bmp(path):
    data = open(path, "rb").read()
    assert data[:2] == b"BM", f"{path}: no BMP"
    offset = struct.unpack("<I", data[10:14])[0]
    width, height, _, bits = struct.unpack("<iiHH", data[18:30])
    assert bits == 24 and height > 0
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height):
        line = data[offset + stride * (height - 1 - y):]
        rows.append([(line[3 * x + 2], line[3 * x + 1], line[3 * x]) for x in range(width)])
    return width, height, 8, rows


def linear(c):
    s = c / 255.0
    if s <= 0.04045:
        return s / 12.92
    return ((s + 0.055) / 1.055) ** 2.4


def display(mean, top):
    if mean <= 0.0031308:
        e = 12.92 * mean
    else:
        e = 1.055 * mean ** (1.0 / 2.4) - 0.055
    return min(top, max(0, math.floor(e * top + 0.5)))


def main():
    samples_path, n, smooth_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    width, height, _, samples = read_png(samples_path)
    reader = read_bmp if smooth_path.lower().endswith(".bmp") else read_png
    out_width, out_height, depth, smooth = reader(smooth_path)
    if (out_width * n, out_height * n) != (width, height):
        print(f"sizes: {width}x{height} samples for a {out_width}x{out_height} picture at N={n}")
        return 1
    top = (1 << depth) - 1
    table = [linear(c) for c in range(256)]
    for y in range(out_height):
        for x in range(out_width):
            expected = []
            for component in range(3):
                total = 0.0
                for j in range(n):
                    for i in range(n):
                        total += table[samples[n * y + j][n * x + i][component]]
                expected.append(display(total / (n * n), top))
            if tuple(expected) != smooth[y][x]:
                print(f"pixel ({x}, {y}): {smooth[y][x]}, expected {tuple(expected)}")
                return 1
    return 0


if __name__ == "__main__":  # video_frames.py reads pictures with read_png
    sys.exit(main())
