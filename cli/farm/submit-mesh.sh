#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Submits a mesh to Slurm: a job array that exports its slabs and a job that joins them once
# every slab is done (and is cancelled when a slab fails).
#
#   submit-mesh.sh [-c CPUS] PARAMS.VXN CELLS SLABS PARTDIR MESH.stl|.ply|.obj [-- OPTION...]
#
# CELLS are the cells along the view box's longest edge (2 to 8192), SLABS the slabs the grid is
# cut into across it (1 to CELLS + 1), each a task of the array writing PARTDIR/slab-NNNN.EXT.part
# (EXT the mesh's ending). -c sets the CPUs of each slab's task (default 1); options after "--"
# go to vexalon-render (--mesh-colours --palette FILE, say). Further sbatch settings come from
# sbatch's own environment variables (SBATCH_PARTITION, ...). Prints the two job ids: the slabs'
# array, then the join. What every slab's task would refuse (a grid or slab count out of range,
# a mesh name of no mesh format, a parameter file that cannot be read, options without "--") is
# refused here, with exit status 2, before anything is submitted.
set -euo pipefail

readonly name=submit-mesh
fail() {
  printf '%s: %s\n' "$name" "$*" >&2
  exit 2
}
usage="usage: $name.sh [-c CPUS] PARAMS.VXN CELLS SLABS PARTDIR MESH.stl|.ply|.obj [-- OPTION...]"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

cpus=1
if (($# > 0)) && [[ $1 == -c ]]; then
  (($# >= 2)) || fail "$usage"
  cpus=$2
  shift 2
fi
[[ $cpus =~ ^[1-9][0-9]{0,4}$ ]] || fail "the CPU count must be a whole number from 1, not '$cpus'"
(($# >= 5)) || fail "$usage"
params=$1
cells=$2
slabs=$3
partdir=$4
mesh=$5
shift 5
if (($# > 0)); then
  [[ $1 == -- ]] || fail "unexpected '$1': options for vexalon-render go after --; $usage"
fi
if [[ ! $cells =~ ^[1-9][0-9]{0,3}$ ]] || ((cells < 2 || cells > 8192)); then
  fail "the cells along the longest edge must be 2 to 8192, not '$cells'"
fi
if [[ ! $slabs =~ ^[1-9][0-9]{0,3}$ ]] || ((slabs > cells + 1)); then
  fail "a grid of $cells cells has $((cells + 1)) layers: give 1 to $((cells + 1)) slabs, not '$slabs'"
fi
format=${mesh##*.}
format=${format,,}
[[ $mesh == *.* && $format =~ ^(stl|ply|obj)$ ]] ||
  fail "the mesh's name must end in .stl, .ply or .obj, not '$mesh'"
[[ -f $params && -r $params ]] || fail "cannot read the parameter file '$params'"
[[ -n $partdir ]] || fail "$usage"

slabjob=$(sbatch --parsable --array="0-$((slabs - 1))" --cpus-per-task="$cpus" \
  "$here/render-mesh-slab.sbatch" "$params" "$cells" "$slabs" "$partdir" "$format" "$@")
slabjob=${slabjob%%;*}  # "ID;CLUSTER" on a multi-cluster set-up
if ! joinjob=$(sbatch --parsable --dependency="afterok:$slabjob" --kill-on-invalid-dep=yes \
  "$here/join-mesh.sbatch" "$slabs" "$partdir" "$mesh"); then
  scancel "$slabjob" || true
  fail "the join job was not accepted; cancelled the slabs' job $slabjob"
fi
joinjob=${joinjob%%;*}
echo "$slabjob $joinjob"
