#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CGAL checks the meshes as a second independent tool: closed, oriented outward, no two
# triangles intersecting, for the default scene's STL, PLY and OBJ (from the mesh benchmark
# program). By hand, not in CI: it needs Debian's libcgal-dev (with GMP and MPFR), a minute of
# compiling and a few seconds a mesh.
#
#   tests/mesh/cgal_check.sh [BUILD] [CELLS]      (default: build 96)
set -euo pipefail
BUILD=${1:-build}
CELLS=${2:-96}
here=$(cd "$(dirname "$0")" && pwd)
bench=$BUILD/bench/vexalon_mesh_bench
[[ -f /usr/include/CGAL/Surface_mesh.h ]] || { echo "no CGAL: apt-get install libcgal-dev" >&2; exit 2; }
[[ -x $bench ]] || { echo "no $bench: build the benchmarks" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++17 "$here/cgal_self_intersections.cpp" -o "$work/check" -lgmp -lmpfr
files=()
for format in stl ply obj; do
  "$bench" "$CELLS" --format "$format" --out "$work" >/dev/null
  files+=("$work/vexalon-mesh-bench-$CELLS.$format")
done
"$work/check" "${files[@]}"
