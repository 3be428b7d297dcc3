#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#SBATCH --job-name=vexalon-mesh-slab
#SBATCH --open-mode=append
#
# One task of a Slurm job array that exports a mesh in slabs with vexalon-render:
#
#   sbatch --array=0-(SLABS-1) --cpus-per-task=C render-mesh-slab.sbatch \
#       PARAMS.VXN CELLS SLABS PARTDIR stl|ply|obj [-- VEXALON-RENDER-OPTION...]
#
# Task i exports slab i of SLABS of the grid of CELLS cells along the view box's longest edge
# (vexalon-render --mesh CELLS --slab i/SLABS) into the part file PARTDIR/slab-NNNN.FORMAT.part
# (i with at least four digits). join-mesh.sbatch joins the parts into the mesh; submit-mesh.sh
# submits both. A part that exists already is left, so a cancelled or failed array is finished
# by submitting it again. Relative paths are taken from the folder sbatch was called in; the
# program is $VEXALON_RENDER, else the vexalon-render on PATH. Messages are added to the task's
# output file; the first line tells the node and the slab. A temporary file of the part left by
# an export that was killed (PARTDIR/.slab-NNNN.FORMAT.part.vexalon-tmp-XXXXXX, a name
# vexalon-render alone gives) is removed before the slab is exported.
set -euo pipefail

readonly name=render-mesh-slab
fail() {
  printf '%s: %s\n' "$name" "$*" >&2
  exit 2
}
# Messages as printf's words, never its format: the names in them are the user's.
say() { printf '%s: %s\n' "$name" "$*"; }
usage="usage: sbatch --array=0-(SLABS-1) --cpus-per-task=C $name.sbatch PARAMS.VXN CELLS SLABS PARTDIR stl|ply|obj [-- OPTION...]"

(($# >= 5)) || fail "$usage"
params=$1
cells=$2
slabs=$3
partdir=$4
format=$5
shift 5
if (($# > 0)); then
  [[ $1 == -- ]] || fail "unexpected '$1'; $usage"
  shift
fi
options=("$@")

if [[ ! $cells =~ ^[1-9][0-9]{0,3}$ ]] || ((cells < 2 || cells > 8192)); then
  fail "the cells along the longest edge must be 2 to 8192, not '$cells'"
fi
if [[ ! $slabs =~ ^[1-9][0-9]{0,3}$ ]] || ((slabs > cells + 1)); then
  fail "a grid of $cells cells has $((cells + 1)) layers: give 1 to $((cells + 1)) slabs, not '$slabs'"
fi
[[ $format =~ ^(stl|ply|obj)$ ]] || fail "the format must be stl, ply or obj, not '$format'"
[[ -n $partdir ]] || fail "$usage"

[[ -n ${SLURM_ARRAY_TASK_ID:-} ]] || fail "not a task of a job array; $usage"
slab=$SLURM_ARRAY_TASK_ID
((slab < slabs)) || fail "task $slab is outside the $slabs slabs: submit --array=0-$((slabs - 1))"

cd "${SLURM_SUBMIT_DIR:-.}"
render=$(command -v -- "${VEXALON_RENDER:-vexalon-render}") ||
  fail "no program '${VEXALON_RENDER:-vexalon-render}': set VEXALON_RENDER or put vexalon-render on PATH"
threads=${SLURM_CPUS_PER_TASK:-${SLURM_CPUS_ON_NODE:-1}}

mkdir -p -- "$partdir"
printf -v out '%s/slab-%04d.%s.part' "$partdir" "$slab" "$format"
say "slab $slab of $slabs on $(hostname -s) (job ${SLURM_ARRAY_JOB_ID:-?}_$slab," \
  "attempt $((${SLURM_RESTART_COUNT:-0} + 1))): $cells cells along the longest edge on $threads CPUs"
# The part is this task's alone: its temporary file is the leftover of an export that was killed
# (vexalon-render writes DIR/NAME as DIR/.NAME.vexalon-tmp-XXXXXX; links are never ours).
# A part that exists is never written again (--skip-existing).
if [[ ! -e $out ]]; then
  for leftover in "$partdir/.${out##*/}.vexalon-tmp-"??????; do
    if [[ -f $leftover && ! -L $leftover && ${leftover: -6} =~ ^[A-Za-z0-9]{6}$ ]]; then
      rm -f -- "$leftover"
      say "removed $leftover, left by an export that was stopped"
    fi
  done
fi
exec "$render" --params "$params" --mesh "$cells" --slab "$slab/$slabs" --threads "$threads" \
  --skip-existing "${options[@]}" -o "$out"
