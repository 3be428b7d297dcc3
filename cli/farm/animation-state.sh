#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The state of an animation rendered by render-animation.sbatch, and resubmission of only what
# is missing:
#
#   animation-state.sh [-j JOB] [-r] [-c CPUS] [-v VIDEO [-f RATE] [-q Q]] \
#       T N PATTERN KEY.VXN KEY.VXN [KEY.VXN...] [-- OPTION...]
#
# T, N, PATTERN, the keys and the options are those of the submission (T tasks, N frames); run it
# in the folder sbatch was called in. It tells how many of the N frames are present, which are
# missing and which tasks they belong to, and how many temporary files stopped renders left.
# PATTERN names the frames as vexalon-render reads it (%d or %0Wd the number, %% a percent sign,
# nothing else special). With -j, also the state of each task of job array JOB as Slurm knows
# it, and which tasks failed; a job that Slurm has forgotten (it keeps finished jobs for
# MinJobAge) is said to be no longer known, and none of its tasks is taken as still running.
# With -r, it submits again the tasks that are missing frames (less those of JOB still queued or
# running) as `sbatch --array=LIST --cpus-per-task=CPUS` (CPUS from -c, default 1) with
# VEXALON_TASKS=T; further sbatch settings come from sbatch's own environment variables. When
# Slurm cannot tell the state of JOB (no controller, say), nothing is submitted.
# With -v, the animation's video (submit-animation.sh --video VIDEO, its rate and quality as -f
# and -q) is part of the state: with -r, make-video.sbatch is submitted again after the tasks
# submitted again (or at once, when every frame is there and the video is not), unless a task
# of JOB is still queued or running.
# Exit status: 0 when every frame (and the video) is present, 1 when something is missing, 2 on
# a mistake or when Slurm cannot be asked.
set -euo pipefail

readonly name=animation-state
fail() {
  printf '%s: %s\n' "$name" "$*" >&2
  exit 2
}
say() { printf '%s: %s\n' "$name" "$*"; }
usage="usage: $name.sh [-j JOB] [-r] [-c CPUS] [-v VIDEO [-f RATE] [-q Q]] T N PATTERN KEY.VXN KEY.VXN [KEY.VXN...] [-- OPTION...]"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

job=
resubmit=
cpus=1
video=
video_options=()
while (($# > 0)); do
  case $1 in
    -j) (($# >= 2)) || fail "$usage"; job=$2; shift 2 ;;
    -r) resubmit=1; shift ;;
    -c) (($# >= 2)) || fail "$usage"; cpus=$2; shift 2 ;;
    -v) (($# >= 2)) || fail "$usage"; video=$2; shift 2 ;;
    -f) (($# >= 2)) || fail "$usage"; video_options+=(--fps "$2"); shift 2 ;;
    -q) (($# >= 2)) || fail "$usage"; video_options+=(--quality "$2"); shift 2 ;;
    -h | --help) echo "$usage"; exit 0 ;;
    *) break ;;
  esac
done
[[ -z $job || $job =~ ^[1-9][0-9]{0,9}$ ]] || fail "the job must be a job id, not '$job'"
[[ $cpus =~ ^[1-9][0-9]{0,4}$ ]] || fail "the CPU count must be a whole number from 1, not '$cpus'"
((${#video_options[@]} == 0)) || [[ -n $video ]] || fail "-f and -q belong to -v VIDEO"
(($# >= 5)) || fail "$usage"
tasks=$1
frames=$2
pattern=$3
[[ $tasks =~ ^[1-9][0-9]{0,8}$ ]] || fail "the task count must be a whole number from 1, not '$tasks'"
[[ $frames =~ ^[1-9][0-9]{0,8}$ ]] || fail "the frame count must be a whole number from 1, not '$frames'"
submission=("${@:2}")  # the arguments of render-animation.sbatch

# The name of frame $2 of the frame pattern $1, into the variable file, as vexalon-render names
# it: the one %d or %0Wd (W from 1 to 99) is the number, %% a percent sign; printf's own escapes
# and conversions mean nothing here. False for a pattern that vexalon-render refuses.
# frame_file and temporaries_of are the same in render-animation.sbatch: Slurm runs a batch script from a copy in its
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

frame_file "$pattern" 0 ||
  fail "'$pattern' is not a frame pattern: it needs one %d or %0Wd, and %% for a %"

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
    frame_file "$pattern" "$i"
    [[ -f $file ]] && continue
    missing+=("$i")
    lacking=$((lacking + 1))
    temporaries_of "$file"
    leftovers=$((leftovers + ${#temporaries[@]}))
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

# The state of each task of JOB that slurmctld still knows, as "TASK STATE" lines, from the
# lines of `scontrol --oneliner show job` on standard input.
task_states() {
  local line id state from to step
  while read -r line; do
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
  # A finished job is forgotten MinJobAge after its end ("Invalid job id specified"): then no
  # task of it runs any more. Any other failure leaves the state unknown.
  if known=$(scontrol --oneliner show job "$job" 2>&1); then
    states=$(task_states <<<"$known")
  elif [[ $known == *"Invalid job id specified"* ]]; then
    states=
    known=
  else
    [[ -z $resubmit ]] || say "job $job: nothing submitted, since its tasks may still be running"
    fail "job $job: Slurm cannot tell its state: ${known//$'\n'/ }"
  fi
  if [[ -z $known ]]; then
    say "job $job: no longer known to Slurm (it forgets finished jobs after MinJobAge); the" \
      "frames above tell what is done"
  elif [[ -z $states ]]; then
    say "job $job: not a job array; the frames above tell what is done"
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

video_missing=
if [[ -n $video ]]; then
  if [[ -f $video ]]; then
    say "video $video: present"
  else
    video_missing=1
    say "video $video: missing"
  fi
fi

((${#missing[@]} > 0)) || [[ -n $video_missing ]] || exit 0
if [[ -n $resubmit ]]; then
  again=()
  for t in "${missing_tasks[@]}"; do
    if [[ " ${queued[*]} " == *" $t "* ]]; then
      say "task $t is still queued or running in job $job; not submitted again"
    else
      again+=("$t")
    fi
  done
  newjob=
  if ((${#again[@]} > 0)); then
    list=$(ranges "${again[@]}")
    newjob=$(VEXALON_TASKS=$tasks sbatch --parsable --array="$list" --cpus-per-task="$cpus" \
      "$here/render-animation.sbatch" "${submission[@]}")
    newjob=${newjob%%;*}
    say "submitted tasks $list again as job $newjob"
  fi
  if [[ -n $video_missing ]]; then
    if ((${#queued[@]} > 0)); then
      say "the video is not submitted while tasks of job $job are queued or running; run this" \
        "again once they have ended"
    else
      after=()
      [[ -z $newjob ]] || after=(--dependency="afterok:$newjob" --kill-on-invalid-dep=yes)
      made=$(sbatch --parsable "${after[@]}" "$here/make-video.sbatch" "$frames" "$pattern" \
        "$video" -- "${video_options[@]}")
      say "submitted the video $video as job ${made%%;*}${newjob:+, after job $newjob}"
    fi
  fi
fi
exit 1
