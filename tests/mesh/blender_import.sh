#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A real client opens the meshes: Debian's Blender, in background mode, imports the STL, PLY
# (with vertex colours) and OBJ files that vexalon-render --mesh writes of the default scene and
# of a turned one, and finds the triangles and vertices that vexalon-render told, every edge
# shared by two faces whose normals agree. Takes a few seconds, most of it Blender's start; CI
# runs it in its "clients" stage (.ci/run installs Blender there), beside admesh's check of every
# build's meshes (tests/cli/mesh_cli_test.sh).
#
#   tests/mesh/blender_import.sh [BUILD] [CELLS]      (default: build 64)
#
# Needs Debian's blender (apt-get install --no-install-recommends blender).
set -euo pipefail
BUILD=${1:-build}
CELLS=${2:-64}
here=$(cd "$(dirname "$0")" && pwd)
render=$BUILD/cli/vexalon-render
command -v blender >/dev/null || { echo "no blender: apt-get install blender" >&2; exit 2; }
[[ -x $render ]] || { echo "no $render: build first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '[Vexalon_v1.1]\r\nRotateX=30.000000\r\nRotateY=45.000000\r\nRotateZ=60.000000\r\n' \
  >"$work/turned.vxn"
declare -A expected
for scene in default turned; do
  params=()
  [[ $scene == turned ]] && params=(--params "$work/turned.vxn")
  for format in stl ply obj; do
    options=("${params[@]}" --mesh "$CELLS")
    [[ $format == ply ]] && options+=(--mesh-colours)
    file=$work/$scene.$format
    "$render" "${options[@]}" -o "$file" 2>"$work/render.log" ||
      { cat "$work/render.log"; exit 1; }
    # "Meshed G cells in T: N triangles, M vertices, enclosed volume V"
    read -r triangles vertices < <(sed -n 's/.*: \([0-9]*\) triangles, \([0-9]*\) vertices.*/\1 \2/p' \
      "$work/render.log")
    expected[$file]="$triangles $vertices manifold"
  done
done

start=$SECONDS
blender -b --factory-startup --python "$here/blender_counts.py" -- "${!expected[@]}" \
  >"$work/blender.log" 2>&1 || { cat "$work/blender.log"; exit 1; }
status=0
for file in "${!expected[@]}"; do
  got=$(grep -a "^COUNTS $file " "$work/blender.log" | cut -d' ' -f3-)
  if [[ $got != "${expected[$file]}" ]]; then
    echo "Blender reads ${file##*/} as \"$got\", not \"${expected[$file]}\"" >&2
    status=1
  else
    echo "Blender reads ${file##*/}: $got"
  fi
done
echo "Blender imported ${#expected[@]} meshes in $((SECONDS - start)) s"
exit $status
