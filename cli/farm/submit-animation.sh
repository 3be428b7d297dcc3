#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Submits an animation to Slurm: a job array that renders its frames (render-animation.sbatch)
# and, with --video, a job that makes the video of them once every task has succeeded
# (make-video.sbatch), which Slurm cancels when a task fails.
#
#   submit-animation.sh [-t TASKS] [-c CPUS] [--video VIDEO [--fps RATE] [--quality Q]] \
#       N PATTERN KEY.VXN KEY.VXN [KEY.VXN...] [-- OPTION...]
#
# -t sets the array's tasks (default 8), -c the CPUs of each task (default 1); options after
# "--" go to vexalon-render for every frame (--size 1920x1080, --supersample 2, ...). VIDEO ends
# in .mp4 (H.264) or .webm (VP9); --fps and --quality are vexalon-render's. Further sbatch
# settings come from sbatch's own environment variables (SBATCH_PARTITION, ...). Prints the job
# ids: the array's, then the video's. A frame count, keys, video, rate or quality that the jobs
# would refuse is refused here, with exit status 2, before anything is submitted. When the
# array fails, animation-state.sh -r -v VIDEO submits what is missing again, and the video after
# it.
set -euo pipefail

readonly name=submit-animation
fail() {
  printf '%s: %s\n' "$name" "$*" >&2
  exit 2
}
usage="usage: $name.sh [-t TASKS] [-c CPUS] [--video VIDEO [--fps RATE] [--quality Q]] N PATTERN KEY.VXN KEY.VXN [KEY.VXN...] [-- OPTION...]"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Whether $1 is a frame rate vexalon-render takes: N, N.D (at most three places) or N/M, from
# 1/100 to 1000 frames a second.
frame_rate() {
  local numerator denominator=1
  if [[ $1 =~ ^([0-9]{1,7})/([0-9]{1,7})$ ]]; then
    numerator=$((10#${BASH_REMATCH[1]}))
    denominator=$((10#${BASH_REMATCH[2]}))
  elif [[ $1 =~ ^([0-9]{1,4})\.([0-9]{1,3})$ ]]; then
    denominator=$((10 ** ${#BASH_REMATCH[2]}))
    numerator=$((10#${BASH_REMATCH[1]} * denominator + 10#${BASH_REMATCH[2]}))
  elif [[ $1 =~ ^[0-9]{1,4}$ ]]; then
    numerator=$((10#$1))
  else
    return 1
  fi
  ((denominator > 0 && numerator * 100 >= denominator && numerator <= 1000 * denominator))
}

tasks=8
cpus=1
video=
video_options=()
while (($# > 0)); do
  case $1 in
    -t) (($# >= 2)) || fail "$usage"; tasks=$2; shift 2 ;;
    -c) (($# >= 2)) || fail "$usage"; cpus=$2; shift 2 ;;
    --video) (($# >= 2)) || fail "$usage"; video=$2; shift 2 ;;
    --fps)
      (($# >= 2)) || fail "$usage"
      frame_rate "$2" || fail "bad frame rate '$2': give frames a second, say 25, 29.97 or 30000/1001, from 0.01 to 1000"
      video_options+=(--fps "$2")
      shift 2 ;;
    --quality)
      (($# >= 2)) || fail "$usage"
      [[ $2 =~ ^[0-9]{1,3}$ ]] && ((10#$2 <= 100)) || fail "bad quality '$2': give 0 (smallest file) to 100 (best)"
      video_options+=(--quality "$2")
      shift 2 ;;
    -h | --help) echo "$usage"; exit 0 ;;
    *) break ;;
  esac
done
[[ $tasks =~ ^[1-9][0-9]{0,8}$ ]] || fail "the task count must be a whole number from 1, not '$tasks'"
[[ $cpus =~ ^[1-9][0-9]{0,4}$ ]] || fail "the CPU count must be a whole number from 1, not '$cpus'"
((${#video_options[@]} == 0)) || [[ -n $video ]] || fail "--fps and --quality belong to --video"
(($# >= 4)) || fail "$usage"
frames=$1
pattern=$2
[[ $frames =~ ^[1-9][0-9]{0,8}$ ]] || fail "the frame count must be a whole number from 1, not '$frames'"
keys=()
for key in "${@:3}"; do
  [[ $key == -- ]] && break
  [[ -f $key && -r $key ]] || fail "cannot read the key '$key'"
  keys+=("$key")
done
((${#keys[@]} >= 2)) || fail "an animation needs at least two keyframes; $usage"
if [[ -n $video ]]; then
  shopt -s nocasematch
  [[ $video == *.mp4 || $video == *.webm ]] || fail "the video '$video' must end in .mp4 or .webm"
  shopt -u nocasematch
fi

array=$(sbatch --parsable --array="0-$((tasks - 1))" --cpus-per-task="$cpus" \
  "$here/render-animation.sbatch" "${@:1}")
array=${array%%;*}  # "ID;CLUSTER" on a multi-cluster set-up
if [[ -z $video ]]; then
  echo "$array"
  exit 0
fi
if ! made=$(sbatch --parsable --dependency="afterok:$array" --kill-on-invalid-dep=yes \
  "$here/make-video.sbatch" "$frames" "$pattern" "$video" -- "${video_options[@]}"); then
  scancel "$array" || true
  fail "the video's job was not accepted; cancelled the frames' job $array"
fi
echo "$array ${made%%;*}"
