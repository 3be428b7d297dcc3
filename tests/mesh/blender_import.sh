#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A real client opens the meshes: Debian's Blender imports the STL, PLY and OBJ files of the
# default scene and finds the triangles and vertices the exporter reported, every
# edge shared by two faces whose normals agree. Meshes from the mesh benchmark program (until
# vexalon-render writes them); takes about a minute, most of it Blender's start.
#
#   tests/mesh/blender_import.sh [BUILD] [CELLS]      (default: build 64)
#
# Needs Debian's blender (apt-get install --no-install-recommends blender).
set -euo pipefail
BUILD=${1:-build}
CELLS=${2:-64}
here=$(cd "$(dirname "$0")" && pwd)
bench=$BUILD/bench/vexalon_mesh_bench
command -v blender >/dev/null || { echo "no blender: apt-get install blender" >&2; exit 2; }
[[ -x $bench ]] || { echo "no $bench: build the benchmarks" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A expected
for format in stl ply obj; do
  # cells seconds triangles vertices ...
  read -r _ _ triangles vertices _ < <("$bench" "$CELLS" --format "$format" --out "$work" | tail -1)
  expected[$work/vexalon-mesh-bench-$CELLS.$format]="$triangles $vertices manifold"
done

blender -b --factory-startup --python "$here/blender_counts.py" -- "${!expected[@]}" \
  >"$work/blender.log" 2>&1 || { cat "$work/blender.log"; exit 1; }
status=0
for file in "${!expected[@]}"; do
  got=$(grep -a "^COUNTS $file " "$work/blender.log" | cut -d' ' -f3-)
  if [[ $got != "${expected[$file]}" ]]; then
    echo "Blender reads $file as \"$got\", not \"${expected[$file]}\"" >&2
    status=1
  else
    echo "Blender reads ${file##*.}: $got"
  fi
done
exit $status
