#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A video's decoded frames against the picture files they were made of, apart from the C++.

Reads each picture of PATTERN (a printf pattern, frames 0 to N-1, PNG of 8 or 16 bits, palette
or RGB, by smooth_picture.py's reader), turns it into the video's own colours as BT.709 states
them (Y' from 16 to 235, Cb and Cr from 16 to 240 about 128, each Cb and Cr the mean of a 2 x 2
block), the picture padded with black to even sides, and compares that with the video's frames
decoded to their planes (DECODED: raw yuv420p, frame after frame, as ffmpeg decodes them). The
4:2:0 colours leave no picture exactly as it was, so the measure is the peak signal-to-noise
ratio of Y' and of Cb and Cr together, each at least LIMIT dB in every frame. The padding must
be black (its mean Y' within 3 of 16: the encoding rings at the picture's edge).

Usage: video_frames.py DECODED PATTERN N LIMIT
Exit status 0 when every frame is within the limit; else the frames that are not are printed,
with every frame's figures."""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from smooth_picture import read_png  # noqa: E402


def planes(width, height, pixels, depth):
    """Y', Cb and Cr of the picture padded to even sides, by the BT.709 formulas."""
    top = float((1 << depth) - 1)
    even_w, even_h = width + width % 2, height + height % 2
    luma = [[16.0] * even_w for _ in range(even_h)]
    blue = [[0.0] * even_w for _ in range(even_h)]
    red = [[0.0] * even_w for _ in range(even_h)]
    for y in range(height):
        for x in range(width):
            r, g, b = (c / top for c in pixels[y][x][:3])
            e = 0.2126 * r + 0.7152 * g + 0.0722 * b
            luma[y][x] = 16 + 219 * e
            blue[y][x] = (b - e) / 1.8556
            red[y][x] = (r - e) / 1.5748
    cb, cr = [], []
    for y in range(0, even_h, 2):
        for x in range(0, even_w, 2):
            block = [(y, x), (y, x + 1), (y + 1, x), (y + 1, x + 1)]
            cb.append(128 + 224 * sum(blue[j][i] for j, i in block) / 4)
            cr.append(128 + 224 * sum(red[j][i] for j, i in block) / 4)
    return [v for row in luma for v in row], cb + cr


def psnr(expected, got):
    error = sum((e - g) ** 2 for e, g in zip(expected, got)) / len(expected)
    return 99.0 if error == 0 else 10 * math.log10(255 * 255 / error)


def main():
    decoded_path, pattern, frames, limit = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
    decoded = open(decoded_path, "rb").read()
    at, figures, bad = 0, [], []
    for frame in range(frames):
        width, height, depth, pixels = read_png(pattern % frame)
        luma, chroma = planes(width, height, pixels, depth)
        size = len(luma) + len(chroma)
        if at + size > len(decoded):
            print(f"the video has only {frame} frames, not {frames}")
            return 1
        got = decoded[at:at + size]
        at += size
        even_w = width + width % 2
        y_got, c_got = got[:len(luma)], got[len(luma):]
        padding = [y_got[y * even_w + x] for y in range(len(luma) // even_w) for x in range(even_w)
                   if x >= width or y >= height]
        if padding and abs(sum(padding) / len(padding) - 16) > 3:
            print(f"frame {frame}: the padding's mean Y' is {sum(padding) / len(padding):.1f}, not black's 16")
            return 1
        y_psnr, c_psnr = psnr(luma, y_got), psnr(chroma, c_got)
        figures.append(f"{frame}: {y_psnr:.1f}/{c_psnr:.1f}")
        if min(y_psnr, c_psnr) < limit:
            bad.append(frame)
    if at != len(decoded):
        print(f"the video has more than {frames} frames")
        return 1
    if bad:
        print(f"frames {bad} are below {limit} dB; Y'/CbCr dB of each: " + ", ".join(figures))
        return 1
    print("Y'/CbCr dB: " + ", ".join(figures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
