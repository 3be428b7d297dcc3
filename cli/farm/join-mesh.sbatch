#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#SBATCH --job-name=vexalon-mesh-join
#SBATCH --open-mode=append
#
# Joins the part files of render-mesh-slab.sbatch into the mesh; submitted as a job that starts
# when every slab is done:
#
#   sbatch --dependency=afterok:SLABJOB --kill-on-invalid-dep=yes join-mesh.sbatch \
#       SLABS PARTDIR MESH.stl|.ply|.obj
#
# The mesh is byte for byte the file one vexalon-render run over the whole grid writes. Relative
# paths are taken from the folder sbatch was called in; the program is $VEXALON_RENDER, else the
# vexalon-render on PATH.
set -euo pipefail

readonly name=join-mesh
fail() {
  printf '%s: %s\n' "$name" "$*" >&2
  exit 2
}
usage="usage: sbatch --dependency=afterok:SLABJOB $name.sbatch SLABS PARTDIR MESH.stl|.ply|.obj"

(($# == 3)) || fail "$usage"
slabs=$1
partdir=$2
mesh=$3
[[ $slabs =~ ^[1-9][0-9]{0,3}$ ]] || fail "the slab count must be a whole number from 1, not '$slabs'"
format=${mesh##*.}
format=${format,,}
[[ $mesh == *.* && $format =~ ^(stl|ply|obj)$ ]] ||
  fail "the mesh's name must end in .stl, .ply or .obj, not '$mesh'"

cd "${SLURM_SUBMIT_DIR:-.}"
render=$(command -v -- "${VEXALON_RENDER:-vexalon-render}") ||
  fail "no program '${VEXALON_RENDER:-vexalon-render}': set VEXALON_RENDER or put vexalon-render on PATH"

parts=()
missing=()
for ((i = 0; i < slabs; i++)); do
  printf -v part '%s/slab-%04d.%s.part' "$partdir" "$i" "$format"
  parts+=("$part")
  [[ -f $part ]] || missing+=("$part")
done
((${#missing[@]} == 0)) || fail "${#missing[@]} of $slabs parts are missing: ${missing[*]}"

# Messages as printf's words, never its format: the names in them are the user's.
printf '%s: %s %s\n' "$name" "joining $slabs slabs of $partdir into $mesh on $(hostname -s)" \
  "(job ${SLURM_JOB_ID:-?}, attempt $((${SLURM_RESTART_COUNT:-0} + 1)))"
exec "$render" --join -o "$mesh" "${parts[@]}"
