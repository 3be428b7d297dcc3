#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times vexalon-render as a user runs it and prints the speed goals as ratios,
all measured in one run:

  edge trace     all-core plain scan time / all-core edge trace time, for minimum
                 subdivision 1 and 5 at 640 x 480 and 1920 x 1080 (and one thread)
  capacity       what the machine gives: N one-thread renders started together
                 against one alone (N = cores), beside the all-core render's
                 speed-up over one thread; in render times as vexalon-render
                 reports them, and in wall times of the whole commands
  serial part    wall time outside the render (start-up, encoding, writing) of
                 the all-core 1920 x 1080 render, PNG and BMP, against the render

  render_goals.py [BUILD] [--repeat N] [--baseline OLD-vexalon-render]

Every measurement is repeated (default 5 times, interleaved); each ratio is the
median of the ratios of measurements taken one right after the other, so that
a busy moment of a shared machine falls on both alike, with the lowest and
highest single ratio beside it.
--baseline also times another build's vexalon-render on the same pictures (on
one thread also in processor time, which a busy machine disturbs less)."""

import argparse
import os
import re
import statistics
import subprocess
import tempfile
import time

parser = argparse.ArgumentParser()
parser.add_argument("build", nargs="?", default="build")
parser.add_argument("--repeat", type=int, default=5)
parser.add_argument("--baseline")
args = parser.parse_args()
render = os.path.join(args.build, "cli", "vexalon-render")
cores = os.cpu_count() or 1
work = tempfile.mkdtemp(prefix="vexalon-goals-")


def start(binary, size, extra, out):
    return subprocess.Popen([binary, "--size", size, *extra, "-o", os.path.join(work, out)],
                            stderr=subprocess.PIPE, text=True)


def finish(process):
    """(render seconds as vexalon-render reports them, wall seconds, processor seconds)"""
    err = process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - process.begun
    process.returncode = 0  # reaped here
    if status != 0:
        raise SystemExit(err)
    cpu = usage.ru_utime + usage.ru_stime
    return float(re.search(r"in ([0-9.]+) s", err).group(1)), wall, cpu


def run(binary, size, extra, out="picture.bmp"):
    begun = time.perf_counter()
    process = start(binary, size, extra, out)
    process.begun = begun
    return finish(process)


def together(binary, size, extra, n):
    """(the slowest render time, the wall time from the first start to the last
    end) of n copies started at once."""
    processes = []
    first = time.perf_counter()
    for k in range(n):
        begun = time.perf_counter()
        p = start(binary, size, extra, f"copy{k}.bmp")
        p.begun = begun
        processes.append(p)
    slowest = max(finish(p)[0] for p in processes)
    return slowest, time.perf_counter() - first


def ratio_line(name, numer, denom, goal=None):
    """The median of the ratios of measurements taken one right after the other."""
    ratios = [a / b for a, b in zip(numer, denom)]
    med = statistics.median(ratios)
    text = f"{name:<44} {med:6.2f}  (single pairs {min(ratios):.2f} to {max(ratios):.2f})"
    if goal is not None:
        text += f"  goal {goal}"
    print(text)


threads_all = ["--threads", str(cores)]
pictures = [("640x480", s) for s in (1, 5)] + [("1920x1080", s) for s in (1, 5)]
times = {}


def record(key, value):
    times.setdefault(key, []).append(value)


for rep in range(args.repeat):
    for size, sub in pictures:
        # Each edge trace right after the plain scan it is compared with.
        trace = ["--edge-trace", "--min-subdivision", str(sub)]
        record(("plain", size, sub, "all"), run(render, size, threads_all)[0])
        record(("edge", size, sub, "all"), run(render, size, trace + threads_all)[0])
        if args.baseline:
            record(("base", size, sub, "all"), run(args.baseline, size, trace + threads_all)[0])
        record(("plain", size, sub, "1"), run(render, size, ["--threads", "1"])[0])
        one = run(render, size, trace + ["--threads", "1"])
        record(("edge", size, sub, "1"), one[0])
        record(("edge cpu", size, sub, "1"), one[2])
        if args.baseline:
            one = run(args.baseline, size, trace + ["--threads", "1"])
            record(("base", size, sub, "1"), one[0])
            record(("base cpu", size, sub, "1"), one[2])
    one = run(render, "1920x1080", ["--threads", "1"])
    slowest, span = together(render, "1920x1080", ["--threads", "1"], cores)
    record("capacity", cores * one[0] / slowest)
    record("capacity wall", cores * one[1] / span)
    threaded = run(render, "1920x1080", threads_all)
    record("speedup", one[0] / threaded[0])
    record("speedup wall", one[1] / threaded[1])
    for ending in ("png", "bmp"):
        rendered, wall, _ = run(render, "1920x1080", threads_all, "picture." + ending)
        record(("serial", ending), wall - rendered)
        record(("render", ending), rendered)

print(f"{cores} cores, {args.repeat} repetitions; median times in seconds")
for size, sub in pictures:
    e_all, e_one = times[("edge", size, sub, "all")], times[("edge", size, sub, "1")]
    p_all, p_one = times[("plain", size, sub, "all")], times[("plain", size, sub, "1")]
    print(f"{size} subdivision {sub}: plain all {statistics.median(p_all):.3f},"
          f" edge all {statistics.median(e_all):.3f}, plain 1 thread"
          f" {statistics.median(p_one):.3f}, edge 1 thread {statistics.median(e_one):.3f}")
    ratio_line(f"  edge trace speed / plain scan's, all cores", p_all, e_all, ">= 1.4")
    ratio_line(f"  the same on one thread", p_one, e_one)
    if args.baseline:
        ratio_line(f"  one thread: baseline time / this time",
                   times[("base", size, sub, "1")], e_one, ">= 1")
        ratio_line(f"  one thread: the same in processor time",
                   times[("base cpu", size, sub, "1")], times[("edge cpu", size, sub, "1")], ">= 1")
        ratio_line(f"  all cores: baseline time / this time",
                   times[("base", size, sub, "all")], e_all)
for suffix, what in (("", "render times as reported"), (" wall", "wall times of the commands")):
    caps, speeds = times["capacity" + suffix], times["speedup" + suffix]
    print(f"{what}: {cores} one-thread renders together do {statistics.median(caps):.2f} times"
          f" the work of one (single runs {min(caps):.2f} to {max(caps):.2f});"
          f" all-core plain scan 1920x1080 {statistics.median(speeds):.2f} times one thread"
          f" (single runs {min(speeds):.2f} to {max(speeds):.2f})")
    ratio_line(f"  plain scan all cores / capacity", speeds, caps, ">= 0.9")
for ending in ("png", "bmp"):
    serial, rendered = times[("serial", ending)], times[("render", ending)]
    print(f"{ending}: serial part {statistics.median(serial) * 1e3:.1f} ms,"
          f" render {statistics.median(rendered) * 1e3:.1f} ms")
    ratio_line(f"  serial part / all-core render ({ending})", serial, rendered, "<= 0.10")
