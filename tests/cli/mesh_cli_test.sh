#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# vexalon-render's meshes (--mesh, --slab, --join of parts) run as their users run them: the
# files the mesh library is checked to write, reached through parameter and palette files; the
# counts it tells against the files' own, read by a reader of this test's; admesh finding
# nothing to repair; slabs joined into the one run's bytes; joins that make no one mesh, bad
# input, files that cannot be written and stop signals refused or ended with their exit status
# and nothing written; the progress line on a terminal.
# The farm scripts of cli/farm for meshes, run without Slurm, as Slurm starts a task.
# Usage: mesh_cli_test.sh VEXALON_RENDER PART, PART one of formats, errors, slabs,
# refused_joins, progress, exit_statuses, farm_scripts.
set -euo pipefail
RENDER=$(realpath "$1")
PART=$2
SCRIPTS=$(realpath "$(dirname "$0")")
# shellcheck source=cli_lib.sh
source "$(dirname "$0")/cli_lib.sh"

# The scenes of the mesh library's own tests (tests/mesh_scenes.cpp) and the palette its
# checked-in files are coloured with.
scenes() {
  key turned.vxn RotateX=30.000000 RotateY=45.000000 RotateZ=60.000000
  key fourth.vxn 4th-Dimension=0.300000 RotateY=20.000000
  key zoomed-in.vxn MinX=-0.700000 MaxX=0.300000 MinY=-0.200000 MaxY=0.600000 MinZ=-0.500000 \
    MaxZ=0.400000 RotateZ=-35.000000
  python3 -c "
for n in range(256):
    print(n, (3 * n) % 256, 255 - n)" >ramp.map
}

# The 64-bit FNV-1a digest of the file's bytes, as tests/mesh_exactness_test.cpp takes it.
digest() {
  python3 - "$1" <<'PY'
import sys
h = 0xcbf29ce484222325
for b in open(sys.argv[1], "rb").read():
    h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
print("%016x" % h)
PY
}

# "TRIANGLES VERTICES" as the file holds them (an STL file's distinct corners), checking that
# its size is what its head says.
file_counts() {
  python3 - "$1" <<'PY'
import struct, sys
path = sys.argv[1]
data = open(path, "rb").read()
name = path.lower()
if name.endswith(".stl"):
    (n,) = struct.unpack_from("<I", data, 80)
    assert len(data) == 84 + 50 * n, "STL size"
    corners = {data[84 + 50 * t + 12 + 12 * c: 84 + 50 * t + 24 + 12 * c] for t in range(n) for c in range(3)}
    print(n, len(corners))
elif name.endswith(".ply"):
    end = data.index(b"end_header\n") + len(b"end_header\n")
    head = data[:end].decode().split("\n")
    vertices = int([l for l in head if l.startswith("element vertex")][0].split()[2])
    faces = int([l for l in head if l.startswith("element face")][0].split()[2])
    colours = any("red" in l for l in head)
    assert len(data) == end + vertices * (15 if colours else 12) + faces * 13, "PLY size"
    print(faces, vertices)
else:
    lines = data.decode().split("\n")
    print(sum(l.startswith("f ") for l in lines), sum(l.startswith("v ") for l in lines))
PY
}

# The "N triangles, M vertices" of the summary in log $1.
told_counts() {
  sed -n 's/^Meshed .*: \([0-9]*\) triangles, \([0-9]*\) vertices.*/\1 \2/p' "$1"
}

# The mesh library's checked-in files, made through the command line: the scene from a
# parameter file, the colours from a palette file.
formats() {
  scenes
  local args file want
  while read -r file want args; do
    # shellcheck disable=SC2086
    "$RENDER" $args --mesh 56 -o "$file" 2>run.log || fail "$file: $(cat run.log)"
    [ "$(digest "$file")" = "$want" ] || fail "$file: not the bytes the mesh library's tests check"
    [ "$(file_counts "$file")" = "$(told_counts run.log)" ] ||
      fail "$file holds $(file_counts "$file") triangles and vertices; the run told $(told_counts run.log)"
    grep -qE 'enclosed volume [0-9.]+$' run.log || fail "$file: no volume told: $(cat run.log)"
  done <<'CASES'
default.stl cea1940503af3530
turned.ply 55a876aff935db0c --params turned.vxn --palette ramp.map --mesh-colours
fourth.obj 8e75c98ecf5df5e7 --params fourth.vxn
zoomed-in.stl b737e5e904ee0651 --params zoomed-in.vxn
CASES

  # Every format holds the same surface; any letter case; any thread count gives the same bytes.
  local counts
  counts=$(told_counts run.log)
  for file in z.ply z.OBJ z.Stl; do
    "$RENDER" --params zoomed-in.vxn --mesh 56 -o "$file" 2>run.log
    [ "$(told_counts run.log)" = "$counts" ] || fail "$file: $(told_counts run.log), not $counts"
    [ "$(file_counts "$file")" = "$counts" ] || fail "$file holds $(file_counts "$file")"
  done
  for threads in 1 3 7; do
    "$RENDER" --params turned.vxn --mesh 40 --threads $threads -o t$threads.ply 2>/dev/null
  done
  same t1.ply t3.ply
  same t1.ply t7.ply
  grep -aq 'property uchar red' t1.ply && fail "a PLY without --mesh-colours has colours"

  # An independent tool finds nothing to repair: closed, oriented, no degenerate facets.
  "$RENDER" --params turned.vxn --mesh 72 -o check.stl 2>/dev/null
  admesh check.stl >admesh.log || fail "admesh: $(cat admesh.log)"
  for line in 'Degenerate facets' 'Edges fixed' 'Facets removed' 'Facets added' \
    'Facets reversed' 'Backwards edges' 'Normals fixed'; do
    grep -qE "$line +: +0$" admesh.log || fail "admesh: $(grep "$line" admesh.log)"
  done
}

# Bad input: a message, exit status 2, and nothing written; a file of the name stays as it was.
errors() {
  scenes
  key flat.vxn MinX=0.000000 MaxX=0.000000
  printf 'old\n' >kept.stl
  cp kept.stl kept.stl.part
  local case
  while IFS=: read -r what args; do
    # shellcheck disable=SC2086
    refused "$what" $args
    [ "$(cat kept.stl)" = old ] && [ "$(cat kept.stl.part)" = old ] ||
      fail "$what: the file was written"
    [ -z "$(ls -A | grep -vE '^(kept\.stl|kept\.stl\.part|out\.log|.*\.vxn|ramp\.map)$')" ] ||
      fail "$what: left $(ls -A)"
  done <<'CASES'
one cell:--mesh 1 -o kept.stl
too many cells:--mesh 8193 -o kept.stl
no number:--mesh many -o kept.stl
no output:--mesh 12
a picture's ending:--mesh 12 -o kept.png
another ending:--mesh 12 -o kept.vrml
a mesh's ending without --mesh:-o kept.stl
a size:--mesh 12 --size 64x48 -o kept.stl
smooth:--mesh 12 --supersample 2 -o kept.stl
a region:--mesh 12 --region 0,0,8,8 -o kept.stl
the edge trace:--mesh 12 --edge-trace -o kept.stl
an animation:--mesh 12 --animate turned.vxn fourth.vxn --frames 2 -o kept.stl
colours in an STL file:--mesh 12 --mesh-colours -o kept.stl
colours in an OBJ file:--mesh 12 --mesh-colours -o kept.obj
colours without --mesh:--mesh-colours -o kept.png
a slab without --mesh:--slab 0/2 -o kept.stl.part
a slab past the last:--mesh 12 --slab 2/2 -o kept.stl.part
no slab count:--mesh 12 --slab 1 -o kept.stl.part
a slab into a mesh's name:--mesh 12 --slab 0/2 -o kept.stl
a part without --slab:--mesh 12 -o kept.stl.part
a part of no mesh format:--mesh 12 --slab 0/2 -o kept.png.part
more slabs than layers:--mesh 12 --slab 0/14 -o kept.stl.part
an empty box:--params flat.vxn --mesh 12 -o kept.stl
a missing parameter file:--params missing.vxn --mesh 12 -o kept.stl
a missing palette:--palette missing.map --mesh 12 --mesh-colours -o kept.ply
the parameter file as the output:--params turned.vxn --mesh 12 -o turned.vxn
CASES
  [ "$(head -c 14 turned.vxn)" = '[Vexalon_v1.1]' ] || fail "the parameter file was overwritten"
}

# Every slab count gives parts that join, in any order, into the one run's bytes.
slabs() {
  scenes
  local format args slabs i parts
  for format in stl ply obj; do
    args=(--params turned.vxn --mesh 30)
    [ $format = ply ] && args+=(--palette ramp.map --mesh-colours)
    "$RENDER" "${args[@]}" -o one.$format 2>/dev/null
    for slabs in 1 2 5 31; do
      parts=()
      for ((i = slabs - 1; i >= 0; i--)); do
        "$RENDER" "${args[@]}" --slab $i/$slabs -o "p$i.$format.part" 2>slab.log
        grep -q "^Meshed slab $i of $slabs (layers " slab.log || fail "slab $i: $(cat slab.log)"
        parts+=("p$i.$format.part")
      done
      "$RENDER" --join -o joined.$format "${parts[@]}" 2>join.log
      same joined.$format one.$format
      grep -q "^Joined $slabs slabs into the mesh joined.$format of .* enclosed volume" join.log ||
        fail "the join told: $(cat join.log)"
      rm -f p*.part joined.$format
    done
  done

  # A farm's task that runs again leaves a finished part as it is.
  "$RENDER" --mesh 20 --slab 0/2 -o s.stl.part 2>/dev/null
  ls -li --time-style=full-iso s.stl.part >before.txt
  "$RENDER" --mesh 20 --slab 0/2 -o s.stl.part --skip-existing 2>skip.log
  ls -li --time-style=full-iso s.stl.part | cmp -s - before.txt || fail "--skip-existing rewrote a part"
  grep -q 'Skipped s.stl.part: it exists' skip.log || fail "the skipped part was not told"
}

# Joins of parts that make no one mesh are refused, and the mesh is not written.
refused_joins() {
  scenes
  local part
  for part in 0 1 2; do
    "$RENDER" --mesh 24 --slab $part/3 -o "a$part.stl.part" 2>/dev/null
  done
  "$RENDER" --mesh 24 --slab 0/2 -o two0.stl.part 2>/dev/null
  "$RENDER" --mesh 25 --slab 2/3 -o cells2.stl.part 2>/dev/null
  "$RENDER" --params turned.vxn --mesh 24 --slab 2/3 -o turned2.stl.part 2>/dev/null
  "$RENDER" --mesh 24 --slab 2/3 -o ply2.ply.part 2>/dev/null
  "$RENDER" --mesh 24 --palette ramp.map --mesh-colours --slab 2/3 -o coloured2.ply.part 2>/dev/null
  "$RENDER" --mesh 24 --slab 1/3 -o ply1.ply.part 2>/dev/null
  "$RENDER" --mesh 24 --slab 0/3 -o ply0.ply.part 2>/dev/null
  "$RENDER" --size 16x12 -o tile.png 2>/dev/null
  head -c 2000 a2.stl.part >cut2.stl.part
  cp a2.stl.part long2.stl.part
  printf 'x' >>long2.stl.part
  "$RENDER" --join -o whole.stl a0.stl.part a1.stl.part a2.stl.part 2>/dev/null
  printf 'old mesh\n' >kept.stl
  printf 'old mesh\n' >kept.ply
  printf 'old mesh\n' >kept.png
  local case out
  # What the message must say, the mesh, the parts.
  while IFS=: read -r what out parts; do
    # shellcheck disable=SC2086
    refused "$what" --join -o "$out" $parts
    grep -q "$what" out.log || fail "$what: the message does not say so: $(cat out.log)"
    [ "$(cat "$out")" = "old mesh" ] || fail "$what: the mesh was written"
    # shellcheck disable=SC2086
    refused "$what" --join -o "new.${out##*.}" $parts
    [ ! -e "new.${out##*.}" ] || fail "$what: a new mesh was written"
  done <<'CASES'
is missing:kept.stl:a0.stl.part a1.stl.part
overlap:kept.stl:a0.stl.part a1.stl.part a1.stl.part a2.stl.part
numbers of slabs:kept.stl:a0.stl.part two0.stl.part a2.stl.part
different grids:kept.stl:a0.stl.part a1.stl.part cells2.stl.part
different scenes:kept.stl:a0.stl.part a1.stl.part turned2.stl.part
different formats:kept.stl:a0.stl.part a1.stl.part ply2.ply.part
colours:kept.ply:ply0.ply.part ply1.ply.part coloured2.ply.part
STL parts:kept.ply:a0.stl.part a1.stl.part a2.stl.part
not a mesh part:kept.stl:a0.stl.part a1.stl.part tile.png
not a mesh part:kept.stl:a0.stl.part a1.stl.part whole.stl
damaged:kept.stl:a0.stl.part a1.stl.part cut2.stl.part
damaged:kept.stl:a0.stl.part a1.stl.part long2.stl.part
nothing.stl.part:kept.stl:a0.stl.part a1.stl.part nothing.stl.part
cannot tell the mesh format:kept.png:a0.stl.part a1.stl.part a2.stl.part
CASES
  # A mesh that is one of its parts, by its name or a link.
  cp a2.stl.part own.stl.part
  ln -s own.stl.part link.stl
  refused "the mesh is a part" --join -o link.stl a0.stl.part a1.stl.part own.stl.part
  same own.stl.part a2.stl.part
}

# On a terminal the share done is one line, rewritten, and the summary follows it; elsewhere
# the summary alone.
progress() {
  script -qec "'$RENDER' --mesh 200 --threads 1 -o tty.stl" /dev/null >tty.log
  grep -qaE 'Meshing\.\.\. +[0-9]+%' tty.log || fail "the terminal shows no share done: $(cat -v tty.log)"
  [ "$(tr -cd '\n' <tty.log | wc -c)" -eq 1 ] || fail "the terminal got more than one line"
  tr '\r' '\n' <tty.log | grep -v '^ *$' | tail -n 1 | grep -q '^Meshed 156 x 118 x 200 cells in ' ||
    fail "the summary is not the last line: $(tail -c 200 tty.log | cat -v)"
  "$RENDER" --mesh 200 --threads 1 -o log.stl 2>log.log
  grep -q 'Meshing' log.log && fail "a log got the progress line"
  [ "$(wc -l <log.log)" -eq 1 ] || fail "a log got more than the summary: $(cat log.log)"
  same tty.stl log.stl
}

# 0 for a mesh written, 2 for bad input, 1 when the file cannot be written; a stop signal ends
# the run by it and leaves nothing.
exit_statuses() {
  local status
  "$RENDER" --mesh 8 -o ok.stl 2>/dev/null || fail "a small mesh failed"
  ln -s /dev/full full.stl
  for out in missing/m.stl full.stl; do
    status=0
    "$RENDER" --mesh 40 -o "$out" >out.log 2>&1 || status=$?
    [ "$status" -eq 1 ] || fail "$out: exit status $status, not 1 ($(cat out.log))"
    grep -q '^vexalon-render: ' out.log || fail "$out: no message"
  done
  "$RENDER" --mesh 8 --slab 0/2 -o a.stl.part 2>/dev/null
  "$RENDER" --mesh 8 --slab 1/2 -o b.stl.part 2>/dev/null
  status=0
  "$RENDER" --join -o missing/j.stl a.stl.part b.stl.part >out.log 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "a join into a missing folder: exit status $status, not 1"
  refused "bad input" --mesh 0 -o m.stl

  mkdir out
  local signal pid waited
  for signal in TERM INT HUP; do
    env --default-signal=INT "$RENDER" --mesh 2000 --threads 1 -o out/big.ply 2>/dev/null &
    pid=$!
    sleep 0.5
    kill -$signal "$pid"
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq $((128 + $(kill -l $signal))) ] || fail "SIG$signal gave status $status"
    [ -z "$(ls -A out)" ] || fail "SIG$signal left $(ls -A out)"
  done
}

# The slabs' tasks of render-mesh-slab.sbatch, in any order and some twice, and join-mesh.sbatch
# give the one run's mesh; a task's leftover temporary file goes, a user's file beside it stays;
# submit-mesh.sh refuses what every task would refuse, and submits the array and the join.
farm_scripts() {
  local farm
  farm=$(realpath "$SCRIPTS/../../cli/farm")
  export VEXALON_RENDER=$RENDER
  scenes
  "$RENDER" --params turned.vxn --mesh 30 --palette ramp.map --mesh-colours -o one.ply 2>/dev/null
  mkdir parts
  printf 'stale' >parts/.slab-0002.ply.part.vexalon-tmp-k1LLed
  printf 'mine' >parts/slab-0002.ply.part.backup
  local task
  for task in 3 0 2 1 2; do
    SLURM_ARRAY_TASK_ID=$task bash "$farm/render-mesh-slab.sbatch" turned.vxn 30 4 parts ply -- \
      --palette ramp.map --mesh-colours >>tasks.log 2>&1 || fail "task $task: $(cat tasks.log)"
  done
  grep -q '^render-mesh-slab: slab 3 of 4 on ' tasks.log || fail "no task told its slab: $(cat tasks.log)"
  grep -q 'removed parts/.slab-0002.ply.part.vexalon-tmp-k1LLed' tasks.log ||
    fail "the leftover was not removed: $(cat tasks.log)"
  [ "$(cat parts/slab-0002.ply.part.backup)" = mine ] || fail "a user's file was removed"
  bash "$farm/join-mesh.sbatch" 4 parts mesh.ply >join.log 2>&1 || fail "the join: $(cat join.log)"
  same mesh.ply one.ply
  local status=0
  SLURM_ARRAY_TASK_ID=4 bash "$farm/render-mesh-slab.sbatch" turned.vxn 30 4 parts ply \
    >out.log 2>&1 || status=$?
  [ "$status" -eq 2 ] && grep -q 'outside the 4 slabs' out.log || fail "task 4 of 4: $status $(cat out.log)"
  rm parts/slab-0001.ply.part
  status=0
  bash "$farm/join-mesh.sbatch" 4 parts again.ply >out.log 2>&1 || status=$?
  [ "$status" -eq 2 ] && grep -q '1 of 4 parts are missing' out.log || fail "a missing part: $(cat out.log)"

  # sbatch stood in for: it logs its arguments and prints a job id.
  mkdir bin
  printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"$SBATCH_LOG"\necho 4712\n' >bin/sbatch
  chmod +x bin/sbatch
  export SBATCH_LOG=$PWD/sbatch.log
  : >sbatch.log
  local each
  for each in "cells:turned.vxn 1 2 parts m.stl" "too many cells:turned.vxn 9000 2 parts m.stl" \
    "slabs:turned.vxn 30 32 parts m.stl" "no slab:turned.vxn 30 0 parts m.stl" \
    "ending:turned.vxn 30 2 parts m.png" "no parameters:missing.vxn 30 2 parts m.stl" \
    "options without --:turned.vxn 30 2 parts m.ply --mesh-colours" "too few:turned.vxn 30 2 parts"; do
    status=0
    # shellcheck disable=SC2086  # the words of the case
    PATH=$PWD/bin:$PATH bash "$farm/submit-mesh.sh" ${each#*:} >out.log 2>&1 || status=$?
    [ "$status" -eq 2 ] || fail "${each%%:*}: status $status ($(cat out.log))"
    grep -q '^submit-mesh: ' out.log || fail "${each%%:*}: no message"
  done
  [ ! -s sbatch.log ] || fail "a refused mesh was submitted: $(cat sbatch.log)"
  PATH=$PWD/bin:$PATH bash "$farm/submit-mesh.sh" -c 3 turned.vxn 30 4 parts m.PLY -- \
    --mesh-colours >out.log || fail "a good mesh: $(cat out.log)"
  [ "$(cat out.log)" = "4712 4712" ] || fail "submit-mesh printed $(cat out.log)"
  for word in --array=0-3 --cpus-per-task=3 ply --mesh-colours --dependency=afterok:4712 m.PLY; do
    grep -qxF -- "$word" sbatch.log || fail "sbatch had no $word: $(cat sbatch.log)"
  done
}

"$PART"
echo "$PART: passed"
