#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Peak memory of vexalon-render --join, as a user runs it:

  poster       a 12000 x 9000 poster from 4 rendered tiles, as PNG and as BMP
               (goal: under 40 MB peak resident memory each)
  lying tile   a tile of under 1 KB whose header claims 65535 x 65535 pixels
               (goal: refused, with memory for its real data only)

  join_memory.py [BUILD]

Peak memory is the process's maximum resident set size (wait4)."""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

build = sys.argv[1] if len(sys.argv) > 1 else "build"
render = os.path.abspath(os.path.join(build, "cli", "vexalon-render"))
work = tempfile.mkdtemp(prefix="vexalon-join-")
os.chdir(work)


def run(args):
    """(exit status, peak resident MB, wall seconds, stderr)"""
    import time
    begun = time.perf_counter()
    process = subprocess.Popen([render, *args], stderr=subprocess.PIPE, text=True)
    err = process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = 0
    return os.waitstatus_to_exitcode(status), usage.ru_maxrss / 1024, time.perf_counter() - begun, err


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def lying_tile(side):
    text = f"region 0,0,{side},{side} of {side}x{side}".encode()
    rows = zlib.compress(b"\0" * (side + 1) * 8)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 3, 0, 0, 0))
            + chunk(b"oFFs", struct.pack(">iiB", 0, 0, 0)) + chunk(b"tEXt", b"Vexalon tile\0" + text)
            + chunk(b"PLTE", bytes(768)) + chunk(b"IDAT", rows) + chunk(b"IEND", b""))


with open("quick.vxn", "wb") as f:
    f.write(b"[Vexalon_v1.1]\r\nStep=60\r\nFineStep=6\r\nMaxIterations=12\r\n")
tiles = []
for left, top in ((0, 0), (6000, 0), (0, 4500), (6000, 4500)):
    name = f"tile_{left}_{top}.png"
    status, _, _, err = run(["--params", "quick.vxn", "--size", "12000x9000",
                             "--region", f"{left},{top},6000,4500", "-o", name])
    if status != 0:
        raise SystemExit(err)
    tiles.append(name)

for ending in ("png", "bmp"):
    status, peak, wall, err = run(["--join", "-o", "poster." + ending, *tiles])
    if status != 0:
        raise SystemExit(err)
    print(f"12000 x 9000 poster from 4 tiles ({ending}): peak {peak:.1f} MB, {wall:.2f} s"
          f"  goal < 40 MB")

with open("lying.png", "wb") as f:
    f.write(lying_tile(65535))
status, peak, wall, err = run(["--join", "-o", "lying_poster.png", "lying.png"])
print(f"{os.path.getsize('lying.png')}-byte tile claiming 65535 x 65535: exit {status},"
      f" peak {peak:.1f} MB, {wall:.2f} s  goal: exit 2, memory for its data only")
print("  " + err.strip())
subprocess.run(["rm", "-rf", work])
