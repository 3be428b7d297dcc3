#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the render benchmark and prints one table: orbit iterations per second
of each picture on the scalar path (one thread), the vector path (one thread)
and the vector path on all threads, with the ratios. Each figure is the best of
three repetitions: on a shared machine a single one may fall in a busy moment."""

import json
import os
import subprocess
import sys

build = sys.argv[1] if len(sys.argv) > 1 else "build"
binary = os.path.join(build, "bench", "vexalon_render_bench")
out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_min_time=1",
                      "--benchmark_repetitions=3"],
                     check=True, capture_output=True, text=True).stdout
rows = {}
for b in json.loads(out)["benchmarks"]:
    if b.get("run_type") == "aggregate":
        continue
    scene, path, threads = b["label"].split("/")
    key = "scalar" if path == "scalar" else ("vector1" if threads == "threads:1" else "vectorN")
    best = rows.setdefault(scene, {}).get(key)
    if best is None or b["orbit_iterations_per_s"] > best[0]:
        rows[scene][key] = (b["orbit_iterations_per_s"], b["real_time"], int(b["threads"]))

print(f"{'picture':<14} {'scalar 1 thr':>14} {'vector 1 thr':>14} {'vector N thr':>16}"
      f" {'vector/scalar':>14} {'N thr/1 thr':>12}")
for scene, r in rows.items():
    s, v, n = r["scalar"], r["vector1"], r["vectorN"]
    print(f"{scene:<14} {s[0]/1e6:>9.0f} M/s {v[0]/1e6:>9.0f} M/s {n[0]/1e6:>9.0f} M/s"
          f" ({n[2]:>2}) {v[0]/s[0]:>13.2f}x {n[0]/v[0]:>11.2f}x")
print("M/s: million orbit iterations per second of the plain-scan picture;"
      " times in ms:", {k: round(r['vectorN'][1], 1) for k, r in rows.items()})
