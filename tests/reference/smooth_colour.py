#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Smooth-picture colours computed apart from the C++ and its maths library.

The linear values are the formula's double steps, each a correctly rounded IEEE operation, with
the power taken in 80-digit decimal arithmetic and rounded once. The 8- and 16-bit outputs are
computed in exact decimal arithmetic throughout; each case is also computed in Python's doubles
in the stated order, and a case where the two disagree (a tie that the exact value and the
doubles round apart) is left out.

Prints the rows of smooth_colour_test.cpp's tables: linear values, display values of means, and
pixels of N x N samples of the test palette (entry k: red k, green 255 - k, blue 37 k mod 256).

Usage: smooth_colour.py"""

import math
import random
from decimal import Decimal as D, ROUND_FLOOR, getcontext

getcontext().prec = 80


def exact_linear(c):
    s = D(c) / D(255)
    if s <= D("0.04045"):
        return s / D("12.92")
    return ((s + D("0.055")) / D("1.055")) ** D("2.4")


def stepwise_linear(c):
    s = c / 255.0
    return s / 12.92 if s <= 0.04045 else float(D((s + 0.055) / 1.055) ** D(2.4))


def double_linear(c):
    s = c / 255.0
    return s / 12.92 if s <= 0.04045 else math.pow((s + 0.055) / 1.055, 2.4)


def exact_output(mean, top):
    e = D("12.92") * mean if mean <= D("0.0031308") else D("1.055") * mean ** (D(1) / D("2.4")) - D("0.055")
    return max(0, min(top, int((e * top + D("0.5")).to_integral_value(rounding=ROUND_FLOOR))))


def double_output(mean, top):
    e = 12.92 * mean if mean <= 0.0031308 else 1.055 * math.pow(mean, 1.0 / 2.4) - 0.055
    return max(0, min(top, math.floor(e * top + 0.5)))


def palette(k):
    return (k, 255 - k, (37 * k) % 256)


def pixel(n, samples):
    exact, double = [], []
    for component in range(3):
        values = [palette(k)[component] for k in samples]
        exact_mean = sum(exact_linear(c) for c in values) / D(n * n)
        total = 0.0
        for c in values:
            total += double_linear(c)
        double_mean = total / float(n * n)
        exact.append((exact_output(exact_mean, 255), exact_output(exact_mean, 65535)))
        double.append((double_output(double_mean, 255), double_output(double_mean, 65535)))
    return exact, exact == double


def main():
    print("// linear values: component, value")
    for c in (0, 1, 10, 11, 12, 55, 128, 200, 254, 255):
        value = stepwise_linear(c)
        print(f"    {{{c}, {value.hex()}}},")
    print("// display values: mean, 8 bits, 16 bits")
    threshold = 0.0031308
    for mean in (0.0, 0.0005, 0.002, threshold, math.nextafter(threshold, 1.0), 0.0032, 0.01,
                 0.2140, 0.5, 0.99, 1.0):
        exact = exact_output(D(mean), 255), exact_output(D(mean), 65535)
        assert exact == (double_output(mean, 255), double_output(mean, 65535))
        print(f"    {{{mean.hex()}, {exact[0]}, {exact[1]}}},")
    print("// pixels: N, samples (row-major), red, green, blue in 8 and 16 bits")
    rng = random.Random(18)
    cases = [(2, [0, 0, 0, 1]), (2, [0, 3, 0, 3]), (3, [200] * 9), (2, [0, 255, 255, 0])]
    for n in (2, 3, 4, 5, 7, 8):
        for _ in range(2):
            cases.append((n, [rng.randrange(256) for _ in range(n * n)]))
    for n, samples in cases:
        exact, agree = pixel(n, samples)
        if not agree:
            continue
        eight = ", ".join(str(e[0]) for e in exact)
        sixteen = ", ".join(str(e[1]) for e in exact)
        print(f"    {{{n}, {{{', '.join(map(str, samples))}}}, {{{eight}}}, {{{sixteen}}}}},")


main()
