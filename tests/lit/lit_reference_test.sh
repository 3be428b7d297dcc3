#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One scene of the lit renderer against the fine-step reference: lit_scene writes the passes as
# OpenEXR, lit_reference walks the same rays in fine steps, and lit_compare.py reads the file
# with OpenImageIO and compares (Debian's python3-openimageio and python3-numpy, for Debian's
# own python3).
# Usage: lit_reference_test.sh LIT_SCENE LIT_REFERENCE SCENE (or "files")
set -euo pipefail
scene_program=$1 reference_program=$2 scene=$3
here=$(cd "$(dirname "$0")" && pwd)
# The box's depth of each scene, which the depth tolerance is a part of.
declare -A KEYS=(
  [turned]="rotate=30,45,60"
  [fourth]="fourth=0.15 rotate=0,25,0"
  [light_behind]="light=1.5,0.5,4 rotate=10,0,0"
  [zoomed_out]="box=-2.4,-1.8,-2.2,2.4,1.8,2.2 rotate=-20,30,0"
  [perspective]="fov=50 rotate=15,-30,0"
)
declare -A DEPTH=([turned]=3.4 [fourth]=3.4 [light_behind]=3.4 [zoomed_out]=4.4 [perspective]=3.4)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The files: an RGBA PNG of a transparent background against the passes, at 8 and 16 bits.
if [[ $scene == files ]]; then
  for bits in 8 16; do
    "$scene_program" rotate=20,30,0 width=96 height=72 supersample=2 background=transparent \
      depth=$bits exr="$work/lit.exr" png="$work/lit.png"
    /usr/bin/python3 "$here/../reference/lit_png_check.py" "$work/lit.exr" "$work/lit.png" $bits
  done
  exit 0
fi
[[ -n ${KEYS[$scene]:-} ]] || { echo "no scene $scene" >&2; exit 2; }
read -r -a keys <<<"${KEYS[$scene]} width=160 height=120"
"$scene_program" "${keys[@]}" shadows=hard exr="$work/lit.exr"
"$reference_program" "$work/reference.bin" "${keys[@]}"
/usr/bin/python3 "$here/../reference/lit_compare.py" "$scene" "$work/lit.exr" \
  "$work/reference.bin" "${DEPTH[$scene]}" shadows
