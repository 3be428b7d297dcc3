#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#SBATCH --job-name=vexalon-poster-tile
#SBATCH --open-mode=append
#
# One task of a Slurm job array that renders a poster in tiles with vexalon-render:
#
#   sbatch --array=0-(COLS*ROWS-1) --cpus-per-task=C render-poster-tile.sbatch \
#       PARAMS.VXN WIDTHxHEIGHT COLSxROWS TILEDIR [.png|.exr] [-- VEXALON-RENDER-OPTION...]
#
# Task i renders tile i of a COLS x ROWS grid over the WIDTH x HEIGHT picture, counted row by row
# from the top left, into TILEDIR/tile-NNNN.png (i with at least four digits), or with .exr into
# TILEDIR/tile-NNNN.exr: a lit picture's OpenEXR tile, for an OpenEXR poster. Column c spans
# pixels c*WIDTH/COLS to (c+1)*WIDTH/COLS - 1, rounded down, and rows likewise. join-poster.sbatch
# joins the tiles; submit-poster.sh submits both. A tile that exists already is left, so a
# cancelled or failed array is finished by submitting it again. Relative paths are taken from
# the folder sbatch was called in; the program is $VEXALON_RENDER, else the vexalon-render on
# PATH. Messages are added to the task's output file (a task started again keeps the first
# attempt's); the first line tells the node and the tile. A temporary file of the tile left by a
# render that was killed (TILEDIR/.tile-NNNN.png.vexalon-tmp-XXXXXX, a name vexalon-render alone
# gives) is removed before the tile is rendered.
set -euo pipefail

readonly name=render-poster-tile
fail() {
  printf '%s: %s\n' "$name" "$*" >&2
  exit 2
}
# Messages as printf's words, never its format: the names in them are the user's.
say() { printf '%s: %s\n' "$name" "$*"; }
usage="usage: sbatch --array=0-(COLS*ROWS-1) --cpus-per-task=C $name.sbatch PARAMS.VXN WIDTHxHEIGHT COLSxROWS TILEDIR [.png|.exr] [-- OPTION...]"

(($# >= 4)) || fail "$usage"
params=$1
size=$2
grid=$3
tiledir=$4
shift 4
ending=.png
if (($# > 0)) && [[ $1 == .png || $1 == .exr ]]; then
  ending=$1
  shift
fi
if (($# > 0)); then
  [[ $1 == -- ]] || fail "unexpected '$1'; $usage"
  shift
fi
options=("$@")

[[ $size =~ ^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$ ]] || fail "the size must read WIDTHxHEIGHT, not '$size'"
width=${BASH_REMATCH[1]}
height=${BASH_REMATCH[2]}
[[ $grid =~ ^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$ ]] || fail "the grid must read COLSxROWS, not '$grid'"
cols=${BASH_REMATCH[1]}
rows=${BASH_REMATCH[2]}
((cols <= width && rows <= height)) || fail "a $grid grid does not fit into $size pixels"

[[ -n ${SLURM_ARRAY_TASK_ID:-} ]] || fail "not a task of a job array; $usage"
tile=$SLURM_ARRAY_TASK_ID
((tile < cols * rows)) || fail "task $tile is outside the $((cols * rows)) tiles of a $grid grid"

cd "${SLURM_SUBMIT_DIR:-.}"
render=$(command -v -- "${VEXALON_RENDER:-vexalon-render}") ||
  fail "no program '${VEXALON_RENDER:-vexalon-render}': set VEXALON_RENDER or put vexalon-render on PATH"
threads=${SLURM_CPUS_PER_TASK:-${SLURM_CPUS_ON_NODE:-1}}

col=$((tile % cols))
row=$((tile / cols))
x=$((col * width / cols))
y=$((row * height / rows))
w=$(((col + 1) * width / cols - x))
h=$(((row + 1) * height / rows - y))
mkdir -p -- "$tiledir"
printf -v out '%s/tile-%04d%s' "$tiledir" "$tile" "$ending"
say "tile $tile of $((cols * rows)) on $(hostname -s) (job ${SLURM_ARRAY_JOB_ID:-?}_$tile," \
  "attempt $((${SLURM_RESTART_COUNT:-0} + 1))): $w x $h at $x,$y of $size on $threads CPUs"
# The tile is this task's alone: its temporary file is the leftover of a render that was killed
# (vexalon-render writes DIR/NAME as DIR/.NAME.vexalon-tmp-XXXXXX; links are never ours).
# A tile that exists is never written again (--skip-existing): a file beside it stays.
if [[ ! -e $out ]]; then
  for leftover in "$tiledir/.${out##*/}.vexalon-tmp-"??????; do
    if [[ -f $leftover && ! -L $leftover && ${leftover: -6} =~ ^[A-Za-z0-9]{6}$ ]]; then
      rm -f -- "$leftover"
      say "removed $leftover, left by a render that was stopped"
    fi
  done
fi
exec "$render" --params "$params" --size "$size" --region "$x,$y,$w,$h" --threads "$threads" \
  --skip-existing "${options[@]}" -o "$out"
