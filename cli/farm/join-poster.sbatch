#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#SBATCH --job-name=vexalon-poster-join
#SBATCH --open-mode=append
#
# Joins the tiles of render-poster-tile.sbatch into the whole poster; submitted as a job that
# starts when every tile is done:
#
#   sbatch --dependency=afterok:TILEJOB --kill-on-invalid-dep=yes join-poster.sbatch \
#       COLSxROWS TILEDIR POSTER.png
#
# A poster whose name ends in .exr (any letter case) is joined from the OpenEXR tiles
# TILEDIR/tile-NNNN.exr of a lit picture, any other from TILEDIR/tile-NNNN.png.
# Relative paths are taken from the folder sbatch was called in; the program is
# $VEXALON_RENDER, else the vexalon-render on PATH.
set -euo pipefail

readonly name=join-poster
fail() {
  printf '%s: %s\n' "$name" "$*" >&2
  exit 2
}
usage="usage: sbatch --dependency=afterok:TILEJOB $name.sbatch COLSxROWS TILEDIR POSTER.png|POSTER.exr"

(($# == 3)) || fail "$usage"
grid=$1
tiledir=$2
poster=$3
[[ $grid =~ ^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$ ]] || fail "the grid must read COLSxROWS, not '$grid'"
count=$((BASH_REMATCH[1] * BASH_REMATCH[2]))
ending=.png
shopt -s nocasematch
[[ $poster == *.exr ]] && ending=.exr
shopt -u nocasematch

cd "${SLURM_SUBMIT_DIR:-.}"
render=$(command -v -- "${VEXALON_RENDER:-vexalon-render}") ||
  fail "no program '${VEXALON_RENDER:-vexalon-render}': set VEXALON_RENDER or put vexalon-render on PATH"

tiles=()
missing=()
for ((i = 0; i < count; i++)); do
  printf -v tile '%s/tile-%04d%s' "$tiledir" "$i" "$ending"
  tiles+=("$tile")
  [[ -f $tile ]] || missing+=("$tile")
done
((${#missing[@]} == 0)) || fail "${#missing[@]} of $count tiles are missing: ${missing[*]}"

# Messages as printf's words, never its format: the names in them are the user's.
printf '%s: %s %s\n' "$name" "joining $count tiles of $tiledir into $poster on $(hostname -s)" \
  "(job ${SLURM_JOB_ID:-?}, attempt $((${SLURM_RESTART_COUNT:-0} + 1)))"
exec "$render" --join -o "$poster" "${tiles[@]}"
