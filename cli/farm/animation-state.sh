#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The state of an animation rendered by render-animation.sbatch, and resubmission of only what
# is missing:
#
#   animation-state.sh [-j JOB] [-r] [-c CPUS] T N PATTERN KEY.VXN KEY.VXN [KEY.VXN...] [-- OPTION...]
#
# T, N, PATTERN, the keys and the options are those of the submission (T tasks, N frames); run it
# in the folder sbatch was called in. It tells how many of the N frames are present, which are
# missing and which tasks they belong to, and how many temporary files stopped renders left.
# With -j, also the state of each task of job array JOB as Slurm knows it, and which tasks failed.
# With -r, it submits again the tasks that are missing frames (less those of JOB still queued or
# running) as `sbatch --array=LIST --cpus-per-task=CPUS` (CPUS from -c, default 1) with
# VEXALON_TASKS=T; further sbatch settings come from sbatch's own environment variables.
# Exit status: 0 when every frame is present, 1 when frames are missing, 2 on a mistake.
set -euo pipefail

readonly name=animation-state
fail() {
  printf '%s: %s\n' "$name" "$*" >&2
  exit 2
}
say() { printf '%s: %s\n' "$name" "$*"; }
usage="usage: $name.sh [-j JOB] [-r] [-c CPUS] T N PATTERN KEY.VXN KEY.VXN [KEY.VXN...] [-- OPTION...]"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

job=
resubmit=
cpus=1
while (($# > 0)); do
  case $1 in
    -j) (($# >= 2)) || fail "$usage"; job=$2; shift 2 ;;
    -r) resubmit=1; shift ;;
    -c) (($# >= 2)) || fail "$usage"; cpus=$2; shift 2 ;;
    -h | --help) echo "$usage"; exit 0 ;;
    *) break ;;
  esac
done
[[ -z $job || $job =~ ^[1-9][0-9]{0,9}$ ]] || fail "the job must be a job id, not '$job'"
[[ $cpus =~ ^[1-9][0-9]{0,4}$ ]] || fail "the CPU count must be a whole number from 1, not '$cpus'"
(($# >= 5)) || fail "$usage"
tasks=$1
frames=$2
pattern=$3
[[ $tasks =~ ^[1-9][0-9]{0,8}$ ]] || fail "the task count must be a whole number from 1, not '$tasks'"
[[ $frames =~ ^[1-9][0-9]{0,8}$ ]] || fail "the frame count must be a whole number from 1, not '$frames'"
submission=("${@:2}")  # the arguments of render-animation.sbatch

# The frames of task $1: "FIRST LAST" (FIRST > LAST for a task without frames).
task_range() { echo "$(($1 * frames / tasks)) $((($1 + 1) * frames / tasks - 1))"; }

# "3 4 5 9" -> "3-5,9"
ranges() {
  local out='' start='' prev='' n
  for n in "$@" ''; do
    if [[ -n $prev && $n == $((prev + 1)) ]]; then
      prev=$n
      continue
    fi
    if [[ -n $start ]]; then
      out+=${out:+,}$start
      ((prev == start)) || out+=-$prev
    fi
    start=$n
    prev=$n
  done
  echo "$out"
}

missing=()
missing_tasks=()
leftovers=0
shopt -s nullglob
for ((t = 0; t < tasks; t++)); do
  read -r first last <<<"$(task_range "$t")"
  lacking=0
  for ((i = first; i <= last; i++)); do
    # shellcheck disable=SC2059  # the pattern holds the frame number as printf's %0Wd
    printf -v file -- "$pattern" "$i"
    [[ -f $file ]] && continue
    missing+=("$i")
    lacking=$((lacking + 1))
    for leftover in "$file".??????; do
      [[ -f $leftover && ${leftover##*.} =~ ^[A-Za-z0-9]{6}$ ]] && leftovers=$((leftovers + 1))
    done
  done
  if ((lacking > 0)); then missing_tasks+=("$t"); fi
  missing_of[t]=$lacking
done
shopt -u nullglob

say "$((frames - ${#missing[@]})) of $frames frames present ($pattern, $tasks tasks)"
if ((${#missing[@]} > 0)); then
  say "missing frames: $(ranges "${missing[@]}")"
  for t in "${missing_tasks[@]}"; do
    read -r first last <<<"$(task_range "$t")"
    say "task $t (frames $first-$last) lacks ${missing_of[t]}"
  done
fi
if ((leftovers > 0)); then
  say "$leftovers temporary file(s) of stopped renders (their tasks remove them when they run again)"
fi

# The state of each task of JOB that slurmctld still knows, as "TASK STATE" lines.
task_states() {
  local line id state from to step
  scontrol --oneliner show job "$job" 2>/dev/null | while read -r line; do
    id=$(grep -o 'ArrayTaskId=[^ ]*' <<<"$line") || continue
    state=$(grep -o 'JobState=[A-Z_]*' <<<"$line")
    id=${id#ArrayTaskId=}
    id=${id%%\%*}  # "3-7%2": at most two at a time
    for part in ${id//,/ }; do
      step=1
      [[ $part == *:* ]] && step=${part#*:} && part=${part%:*}
      from=${part%-*}
      to=${part#*-}
      for ((n = from; n <= to; n += step)); do echo "$n ${state#JobState=}"; done
    done
  done
}

queued=()
if [[ -n $job ]]; then
  states=$(task_states)
  if [[ -z $states ]]; then
    say "job $job: no longer known to Slurm (or not an array); the frames above tell what is done"
  else
    failed=()
    declare -A count=()
    while read -r t state; do
      count[$state]=$((${count[$state]:-0} + 1))
      case $state in
        PENDING | RUNNING | CONFIGURING | COMPLETING | REQUEUED | REQUEUE_HOLD | REQUEUE_FED | \
          RESIZING | SUSPENDED | STOPPED | SIGNALING | STAGE_OUT) queued+=("$t") ;;
        COMPLETED) ;;
        *) failed+=("$t ($state)") ;;
      esac
    done <<<"$states"
    summary=
    for state in "${!count[@]}"; do summary+="${summary:+, }${count[$state]} $state"; done
    say "job $job: $(wc -l <<<"$states") tasks: $summary"
    if ((${#failed[@]} > 0)); then
      say "tasks failed: ${failed[*]}"
    else
      say "tasks failed: none"
    fi
  fi
fi

((${#missing[@]} > 0)) || exit 0
if [[ -n $resubmit ]]; then
  again=()
  for t in "${missing_tasks[@]}"; do
    if [[ " ${queued[*]} " == *" $t "* ]]; then
      say "task $t is still queued or running in job $job; not submitted again"
    else
      again+=("$t")
    fi
  done
  if ((${#again[@]} > 0)); then
    list=$(ranges "${again[@]}")
    newjob=$(VEXALON_TASKS=$tasks sbatch --parsable --array="$list" --cpus-per-task="$cpus" \
      "$here/render-animation.sbatch" "${submission[@]}")
    say "submitted tasks $list again as job ${newjob%%;*}"
  fi
fi
exit 1
