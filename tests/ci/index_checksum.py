#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints the FNV-1a 64 checksum of an 8-bit BMP's palette indices, one byte
each, row by row from the top row, each row from the left: the checksum the
engine's exactness tests use.

Usage: index_checksum.py PICTURE.bmp"""

import struct
import sys


def indices_top_down(data):
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    if bits != 8:
        raise SystemExit(f"not an 8-bit BMP: {bits} bits a pixel")
    stride = (width + 3) & ~3
    rows = [data[offset + r * stride: offset + r * stride + width] for r in range(abs(height))]
    return b"".join(reversed(rows) if height > 0 else rows)  # positive height: bottom row first


def fnv1a64(data):
    value = 0xCBF29CE484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return value


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    with open(sys.argv[1], "rb") as f:
        print(f"0x{fnv1a64(indices_top_down(f.read())):016x}")
