#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The mesh export's speed and memory goals: the default scene's mesh at 256, 512 and 1024 cells
# along the box's longest edge (2.66 x 2 x 3.4, so 1024 is 801 x 602 x 1024 cells) on every
# processor, each grid exported by vexalon-render --mesh in a process of its own, so that its
# time and peak resident memory are the program's as a user runs it. The 1024 grid must take at
# most 30 s and 500 MB. Prints one line a grid; the load average beside it, since a busy machine
# slows everything.
#
#   bench/mesh_goals.sh [BUILD] [--format stl|ply|obj] [--peer]
#
# --peer also times Mandelbulber's mesh export (Debian's mandelbulber2, `-V ply`, marching cubes)
# on its own quaternion Julia example (examples/quaternion_001.fract) in a box of 3 x 3 x 3 at
# 128 and 256 samples a side: another fractal in another box on the same number of samples a
# side, compared grid for grid.
set -euo pipefail
BUILD=build
FORMAT=stl
PEER=0
for arg in "$@"; do
  case $arg in
    --format=*) FORMAT=${arg#--format=} ;;
    --peer) PEER=1 ;;
    *) BUILD=$arg ;;
  esac
done
render=$BUILD/cli/vexalon-render
[[ -x $render ]] || { echo "no $render: build first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

goals=0
printf 'cells\tseconds\ttriangles\tvertices\tvolume\tfile_MB\tpeak_MB\tload\n'
for cells in 256 512 1024; do
  out=$work/mesh-$cells.$FORMAT
  /usr/bin/time -f '%e %M' -o "$work/used" "$render" --mesh "$cells" -o "$out" 2>"$work/line"
  read -r seconds kb <"$work/used"
  # "Meshed G cells in T: N triangles, M vertices, enclosed volume V"
  read -r triangles vertices volume < <(sed -n \
    's/^Meshed .*: \([0-9]*\) triangles, \([0-9]*\) vertices, enclosed volume \(.*\)$/\1 \2 \3/p' \
    "$work/line")
  peak=$((kb / 1024))
  load=$(cut -d' ' -f1 /proc/loadavg)
  printf '%s\t%s\t%s\t%s\t%s\t%d\t%d\t%s\n' "$cells" "$seconds" "$triangles" "$vertices" \
    "$volume" $(($(stat -c %s "$out") / 1000000)) "$peak" "$load"
  rm -f "$out"
  if ((cells == 1024)); then
    awk -v s="$seconds" 'BEGIN { exit !(s <= 30) }' || { echo "1024: over 30 s"; goals=1; }
    ((peak <= 500)) || { echo "1024: over 500 MB"; goals=1; }
  fi
done

if ((PEER)); then
  command -v mandelbulber2 >/dev/null || { echo "no mandelbulber2 (apt-get install mandelbulber2)"; exit 1; }
  example=/usr/share/mandelbulber2/examples/quaternion_001.fract
  printf 'peer\tcells\tseconds\tfaces\tpeak_MB\tload\n'
  for cells in 128 256; do
    /usr/bin/time -f '%e %M' -o "$work/peer" mandelbulber2 -n -V ply -O \
      "voxel_custom_limit_enabled=1#voxel_limit_min=-1.5 -1.5 -1.5#voxel_limit_max=1.5 1.5 1.5#voxel_samples_x=$cells#voxel_samples_y=$cells#voxel_samples_z=$cells" \
      "$example" >"$work/peer.log" 2>&1
    read -r seconds kb <"$work/peer"
    faces=$(grep -a -m1 '^element face' ~/.mandelbulber/slices/output.ply | cut -d' ' -f3)
    printf 'mandelbulber2\t%s\t%s\t%s\t%d\t%s\n' "$cells" "$seconds" "$faces" $((kb / 1024)) \
      "$(cut -d' ' -f1 /proc/loadavg)"
  done
fi
exit $goals
