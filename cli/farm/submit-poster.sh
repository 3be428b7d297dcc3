#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Submits a poster to Slurm: a job array that renders its tiles and a job that joins them once
# every tile is done (and is cancelled when a tile fails).
#
#   submit-poster.sh [-c CPUS] PARAMS.VXN WIDTHxHEIGHT COLSxROWS TILEDIR POSTER.png [-- OPTION...]
#
# -c sets the CPUs of each tile's task (default 1); options after "--" go to vexalon-render. A
# POSTER whose name ends in .exr (any letter case) is a lit picture's OpenEXR poster, joined from
# OpenEXR tiles (TILEDIR/tile-NNNN.exr); give the lit renderer with "-- --lit" for a parameter
# file without Renderer=Lit.
# Further sbatch settings come from sbatch's own environment variables (SBATCH_PARTITION, ...).
# Prints the two job ids: the tiles' array, then the join. What every tile's task would refuse
# (a size or grid that does not read so, a grid larger than the picture, a parameter file that
# cannot be read, options without "--") is refused here, with exit status 2, before anything is
# submitted.
set -euo pipefail

readonly name=submit-poster
fail() {
  printf '%s: %s\n' "$name" "$*" >&2
  exit 2
}
usage="usage: $name.sh [-c CPUS] PARAMS.VXN WIDTHxHEIGHT COLSxROWS TILEDIR POSTER.png|POSTER.exr [-- OPTION...]"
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
size=$2
grid=$3
tiledir=$4
poster=$5
shift 5
if (($# > 0)); then
  [[ $1 == -- ]] || fail "unexpected '$1': options for vexalon-render go after --; $usage"
fi
[[ $size =~ ^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$ ]] || fail "the size must read WIDTHxHEIGHT, not '$size'"
width=${BASH_REMATCH[1]}
height=${BASH_REMATCH[2]}
[[ $grid =~ ^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$ ]] || fail "the grid must read COLSxROWS, not '$grid'"
((BASH_REMATCH[1] <= width && BASH_REMATCH[2] <= height)) ||
  fail "a $grid grid does not fit into $size pixels: every tile needs at least one"
count=$((BASH_REMATCH[1] * BASH_REMATCH[2]))
[[ -f $params && -r $params ]] || fail "cannot read the parameter file '$params'"
[[ -n $tiledir && -n $poster ]] || fail "$usage"

ending=.png
shopt -s nocasematch
[[ $poster == *.exr ]] && ending=.exr
shopt -u nocasematch

tilejob=$(sbatch --parsable --array="0-$((count - 1))" --cpus-per-task="$cpus" \
  "$here/render-poster-tile.sbatch" "$params" "$size" "$grid" "$tiledir" "$ending" "$@")
tilejob=${tilejob%%;*}  # "ID;CLUSTER" on a multi-cluster set-up
if ! joinjob=$(sbatch --parsable --dependency="afterok:$tilejob" --kill-on-invalid-dep=yes \
  "$here/join-poster.sbatch" "$grid" "$tiledir" "$poster"); then
  scancel "$tilejob" || true
  fail "the join job was not accepted; cancelled the tiles' job $tilejob"
fi
joinjob=${joinjob%%;*}
echo "$tilejob $joinjob"
