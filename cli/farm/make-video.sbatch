#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#SBATCH --job-name=vexalon-video
#SBATCH --open-mode=append
#
# Makes the video of an animation's frames once render-animation.sbatch has rendered them all;
# submitted as a job that starts when every task of the array has succeeded:
#
#   sbatch --dependency=afterok:ARRAYJOB --kill-on-invalid-dep=yes make-video.sbatch \
#       N PATTERN VIDEO.mp4|VIDEO.webm [-- OPTION...]
#
# It runs vexalon-render --from-frames PATTERN --frames N -o VIDEO with the options after "--"
# (--fps RATE, --quality Q): the very video that one vexalon-render process writes while it
# renders the frames. A frame that is missing, or of another size, fails the job with exit
# status 2, and the message names it. The video's temporary file left by a job that was killed
# (.NAME.vexalon-tmp-XXXXXX beside the video NAME, XXXXXX six letters or digits) is removed
# first, so give each animation a video of its own. Relative paths are taken from the folder
# sbatch was called in; the program is $VEXALON_RENDER, else the vexalon-render on PATH, and it
# needs Debian's ffmpeg on the node. submit-animation.sh submits the array and this job together.
set -euo pipefail

readonly name=make-video
fail() {
  printf '%s: %s\n' "$name" "$*" >&2
  exit 2
}
# Messages as printf's words, never its format: the names in them are the user's.
say() { printf '%s: %s\n' "$name" "$*"; }
usage="usage: sbatch --dependency=afterok:ARRAYJOB $name.sbatch N PATTERN VIDEO.mp4|VIDEO.webm [-- OPTION...]"

# The temporary files of file $1 that stopped renders left, into the array temporaries:
# vexalon-render writes DIR/NAME as DIR/.NAME.vexalon-tmp-XXXXXX (NAME cut to its first 235
# bytes), so no file of the user's is taken for one. Links and folders are never ours.
# The same in render-animation.sbatch and animation-state.sh: Slurm runs a batch script from a
# copy in its spool folder, where no file beside it can be sourced.
temporaries_of() {
  local LC_ALL=C folder='' base=$1 each
  if [[ $1 == */* ]]; then
    folder=${1%/*}/
    base=${1##*/}
  fi
  temporaries=()
  for each in "$folder.${base:0:235}.vexalon-tmp-"??????; do
    [[ -f $each && ! -L $each && ${each: -6} =~ ^[A-Za-z0-9]{6}$ ]] && temporaries+=("$each")
  done
  return 0
}

(($# >= 3)) || fail "$usage"
frames=$1
pattern=$2
video=$3
shift 3
if (($# > 0)); then
  [[ $1 == -- ]] || fail "unexpected '$1': options for vexalon-render go after --; $usage"
  shift
fi
[[ $frames =~ ^[1-9][0-9]{0,8}$ ]] || fail "the frame count must be a whole number from 1, not '$frames'"

cd "${SLURM_SUBMIT_DIR:-.}"
render=$(command -v -- "${VEXALON_RENDER:-vexalon-render}") ||
  fail "no program '${VEXALON_RENDER:-vexalon-render}': set VEXALON_RENDER or put vexalon-render on PATH"

shopt -s nullglob
temporaries_of "$video"
for leftover in "${temporaries[@]}"; do
  rm -f -- "$leftover"
  say "removed $leftover, left by a video job that was stopped"
done
shopt -u nullglob
say "making $video of the $frames frames $pattern on $(hostname -s) (job ${SLURM_JOB_ID:-?}," \
  "attempt $((${SLURM_RESTART_COUNT:-0} + 1)))"
exec "$render" --from-frames "$pattern" --frames "$frames" -o "$video" "$@"
