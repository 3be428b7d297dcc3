#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#SBATCH --job-name=vexalon-animation
#SBATCH --open-mode=append
#
# One task of a Slurm job array that renders an animation with vexalon-render:
#
#   sbatch --array=0-(T-1) --cpus-per-task=C render-animation.sbatch \
#       N PATTERN KEY.VXN KEY.VXN [KEY.VXN...] [-- VEXALON-RENDER-OPTION...]
#
# Task i of T renders the i-th of T contiguous ranges of the N frames (frames i*N/T to
# (i+1)*N/T - 1, rounded down), with as many threads as Slurm gave it CPUs, and leaves frames
# that already exist: a cancelled or failed array is finished by submitting it again. Options
# after "--" go to vexalon-render unchanged (for example --size 1920x1080). Relative paths are
# taken from the folder sbatch was called in. The program is $VEXALON_RENDER, else the
# vexalon-render on PATH. T is the highest task id plus one; set VEXALON_TASKS=T to run only
# some of the tasks again. The task's messages are added to its output file, so that a task that
# Slurm starts again (after its node was lost) keeps the first attempt's; the first line tells
# the node, the attempt and the frames. A frame's temporary file left by a render that was
# killed (PATTERN's name with a dot and six letters or digits) is removed before the task
# renders, so give each animation a PATTERN of its own.
set -euo pipefail

readonly name=render-animation
fail() {
  printf '%s: %s\n' "$name" "$*" >&2
  exit 2
}
usage="usage: sbatch --array=0-(T-1) --cpus-per-task=C $name.sbatch N PATTERN KEY.VXN KEY.VXN [KEY.VXN...] [-- OPTION...]"

(($# >= 4)) || fail "$usage"
frames=$1
pattern=$2
shift 2
keys=()
while (($# > 0)) && [[ $1 != -- ]]; do
  keys+=("$1")
  shift
done
if (($# > 0)); then shift; fi
options=("$@")

[[ $frames =~ ^[1-9][0-9]{0,8}$ ]] || fail "the frame count must be a whole number from 1, not '$frames'"
((${#keys[@]} >= 2)) || fail "an animation needs at least two keyframes; $usage"

[[ -n ${SLURM_ARRAY_TASK_ID:-} ]] || fail "not a task of a job array; $usage"
task=$SLURM_ARRAY_TASK_ID
if [[ -n ${VEXALON_TASKS:-} ]]; then
  tasks=$VEXALON_TASKS
  [[ $tasks =~ ^[1-9][0-9]{0,8}$ ]] || fail "VEXALON_TASKS must be a whole number from 1, not '$tasks'"
else
  [[ ${SLURM_ARRAY_TASK_STEP:-1} == 1 ]] ||
    fail "the array has a step of $SLURM_ARRAY_TASK_STEP; submit --array=0-(T-1) or set VEXALON_TASKS=T"
  tasks=$((SLURM_ARRAY_TASK_MAX + 1))
fi
((task < tasks)) || fail "task $task is outside the $tasks tasks"

cd "${SLURM_SUBMIT_DIR:-.}"
render=$(command -v -- "${VEXALON_RENDER:-vexalon-render}") ||
  fail "no program '${VEXALON_RENDER:-vexalon-render}': set VEXALON_RENDER or put vexalon-render on PATH"
threads=${SLURM_CPUS_PER_TASK:-${SLURM_CPUS_ON_NODE:-1}}

first=$((task * frames / tasks))
last=$(((task + 1) * frames / tasks - 1))
if ((first > last)); then
  echo "$name: task $task of $tasks has no frames (the animation has $frames)"
  exit 0
fi
# The folders of the frames and of any parameter files.
patterns=("$pattern")
for ((i = 0; i + 1 < ${#options[@]}; i++)); do
  if [[ ${options[i]} == --save-params ]]; then patterns+=("${options[i + 1]}"); fi
done
for each in "${patterns[@]}"; do mkdir -p -- "$(dirname -- "$each")"; done
attempt=$((${SLURM_RESTART_COUNT:-0} + 1))
echo "$name: task $task of $tasks on $(hostname -s) (job ${SLURM_ARRAY_JOB_ID:-?}_$task, attempt" \
  "$attempt): frames $first-$last of $frames on $threads CPUs"
# The renders of this task's frames are this task's alone: a temporary file of one of them is
# the leftover of an attempt that was killed.
shopt -s nullglob
for ((i = first; i <= last; i++)); do
  for each in "${patterns[@]}"; do
    # shellcheck disable=SC2059  # the pattern holds the frame number as printf's %0Wd
    printf -v file -- "$each" "$i"
    # A frame that exists is never written again (--skip-existing): a file beside it is not one
    # of ours, so it stays.
    [[ -e $file ]] && continue
    for leftover in "$file".??????; do
      if [[ -f $leftover && ! -L $leftover && ${leftover##*.} =~ ^[A-Za-z0-9]{6}$ ]]; then
        rm -f -- "$leftover"
        echo "$name: removed $leftover, left by a render that was stopped"
      fi
    done
  done
done
shopt -u nullglob
exec "$render" --animate "${keys[@]}" --frames "$frames" -o "$pattern" --frame-range "$first-$last" \
  --threads "$threads" --skip-existing "${options[@]}"
