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
# killed (.NAME.vexalon-tmp-XXXXXX beside the frame NAME, XXXXXX six letters or digits, a name
# vexalon-render alone gives) is removed before the task renders, so give each animation a
# PATTERN of its own. PATTERN is read as vexalon-render reads it: the one %d or %0Wd is the
# frame number, %% a percent sign, and nothing else is special (a backslash is a backslash).
# An array other than 0-(T-1) without VEXALON_TASKS is a mistake every task reports.
set -euo pipefail

readonly name=render-animation
fail() {
  printf '%s: %s\n' "$name" "$*" >&2
  exit 2
}
# Messages as printf's words, never its format: the names in them are the user's.
say() { printf '%s: %s\n' "$name" "$*"; }
usage="usage: sbatch --array=0-(T-1) --cpus-per-task=C $name.sbatch N PATTERN KEY.VXN KEY.VXN [KEY.VXN...] [-- OPTION...]"

# The name of frame $2 of the frame pattern $1, into the variable file, as vexalon-render names
# it: the one %d or %0Wd (W from 1 to 99) is the number, %% a percent sign; printf's own escapes
# and conversions mean nothing here. False for a pattern that vexalon-render refuses.
# frame_file and temporaries_of are the same in animation-state.sh: Slurm runs a batch script from a copy in its
# spool folder, where no file beside it can be sourced.
frame_file() {
  local rest=$1 digits numbers=0
  file=
  while [[ $rest == *%* ]]; do
    file+=${rest%%[%]*}
    rest=${rest#*[%]}
    if [[ $rest == %* ]]; then
      file+=%
      rest=${rest:1}
      continue
    fi
    [[ $rest =~ ^(0([1-9][0-9]?))?d ]] || return 1
    printf -v digits '%0*d' "${BASH_REMATCH[2]:-0}" "$2"
    file+=$digits
    rest=${rest:${#BASH_REMATCH[0]}}
    numbers=$((numbers + 1))
  done
  file+=$rest
  ((numbers == 1))
}

# The temporary files of file $1 that stopped renders left, into the array temporaries:
# vexalon-render writes DIR/NAME as DIR/.NAME.vexalon-tmp-XXXXXX (NAME cut to its first 235
# bytes), so no file of the user's is taken for one. Links and folders are never ours.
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
  # T from the array itself, which must then be 0-(T-1): any other (1-4, 0-9:2, 0,2,3) would
  # leave frames that no task renders.
  tasks=$((SLURM_ARRAY_TASK_MAX + 1))
  if [[ ${SLURM_ARRAY_TASK_MIN:-0} != 0 || ${SLURM_ARRAY_TASK_STEP:-1} != 1 ||
    ${SLURM_ARRAY_TASK_COUNT:-$tasks} != "$tasks" ]]; then
    fail "the array (tasks ${SLURM_ARRAY_TASK_MIN:-?} to $SLURM_ARRAY_TASK_MAX," \
      "${SLURM_ARRAY_TASK_COUNT:-?} of them) is not 0-$SLURM_ARRAY_TASK_MAX: submit" \
      "--array=0-(T-1) for T tasks, or set VEXALON_TASKS=T to run only some of them again"
  fi
fi
((task < tasks)) || fail "task $task is outside the $tasks tasks"

cd "${SLURM_SUBMIT_DIR:-.}"
render=$(command -v -- "${VEXALON_RENDER:-vexalon-render}") ||
  fail "no program '${VEXALON_RENDER:-vexalon-render}': set VEXALON_RENDER or put vexalon-render on PATH"
threads=${SLURM_CPUS_PER_TASK:-${SLURM_CPUS_ON_NODE:-1}}

# The frames and any parameter files.
patterns=("$pattern")
for ((i = 0; i + 1 < ${#options[@]}; i++)); do
  if [[ ${options[i]} == --save-params ]]; then patterns+=("${options[i + 1]}"); fi
done
for each in "${patterns[@]}"; do
  frame_file "$each" 0 || fail "'$each' is not a frame pattern: it needs one %d or %0Wd, and %% for a %"
done

first=$((task * frames / tasks))
last=$(((task + 1) * frames / tasks - 1))
if ((first > last)); then
  say "task $task of $tasks has no frames (the animation has $frames)"
  exit 0
fi
attempt=$((${SLURM_RESTART_COUNT:-0} + 1))
say "task $task of $tasks on $(hostname -s) (job ${SLURM_ARRAY_JOB_ID:-?}_$task, attempt" \
  "$attempt): frames $first-$last of $frames on $threads CPUs"
# The renders of this task's frames are this task's alone: a temporary file of one of them is
# the leftover of an attempt that was killed. The frames' folders are made (the number may be in
# a folder's name).
shopt -s nullglob
for ((i = first; i <= last; i++)); do
  for each in "${patterns[@]}"; do
    frame_file "$each" "$i"
    folder=${file%/*}
    [[ $file != */* || -z $folder || -d $folder ]] || mkdir -p -- "$folder"
    # A frame that exists is never written again (--skip-existing): a file beside it is not one
    # of ours, so it stays.
    [[ -e $file ]] && continue
    temporaries_of "$file"
    for leftover in "${temporaries[@]}"; do
      rm -f -- "$leftover"
      say "removed $leftover, left by a render that was stopped"
    done
  done
done
shopt -u nullglob
exec "$render" --animate "${keys[@]}" --frames "$frames" -o "$pattern" --frame-range "$first-$last" \
  --threads "$threads" --skip-existing "${options[@]}"
