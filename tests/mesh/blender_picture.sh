#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual's picture of a mesh in a 3-D program (doc/images/mesh.png): vexalon-render --mesh
# exports the default scene as a PLY mesh with vertex colours by depth (a palette from deep blue
# on the box's far face to warm yellow on its near face), and Debian's Blender, in background
# mode, imports it and renders it with Cycles. A few minutes on a busy machine; by hand.
#
#   tests/mesh/blender_picture.sh [BUILD] [OUT.png] [CELLS]   (default: build doc/images/mesh.png 384)
#
# Needs Debian's blender (apt-get install --no-install-recommends blender).
set -euo pipefail
BUILD=${1:-build}
OUT=$(realpath -m "${2:-doc/images/mesh.png}")
CELLS=${3:-384}
here=$(cd "$(dirname "$0")" && pwd)
command -v blender >/dev/null || { echo "no blender: apt-get install blender" >&2; exit 2; }
[[ -x $BUILD/cli/vexalon-render ]] || { echo "no $BUILD/cli/vexalon-render: build first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 -c "
for n in range(256):
    t = n / 255.0
    print(int(30 + 225 * t ** 0.8), int(60 + 150 * t), int(170 - 120 * t))" >"$work/depth.map"
"$BUILD/cli/vexalon-render" --mesh "$CELLS" --palette "$work/depth.map" --mesh-colours \
  -o "$work/mesh.ply"
blender -b --factory-startup --python "$here/blender_picture.py" -- "$work/mesh.ply" \
  "$work/mesh.png" 800 600 24 >"$work/blender.log" 2>&1 || { cat "$work/blender.log"; exit 1; }
cp "$work/mesh.png" "$OUT"
echo "wrote $OUT"
