#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The render farm scripts of cli/farm on a real single-node Slurm (Debian's slurm-wlm and
# munge): an animation as a job array of four tasks, and again through the render.sh of a keys
# folder as the Animation dialog saves it; a 2 x 2 poster joined by a dependent job; a smooth
# animation and a smooth poster (--supersample passed through); a lit animation of OpenEXR
# frames and a lit OpenEXR poster (--lit passed through); an animation's video made by a
# dependent job, and made again after a lost frame by animation-state.sh -r -v; a mesh in four
# slabs joined by a dependent job; an array cancelled half-way and submitted again; mistakes
# refused; and the first animation's job, once Slurm has forgotten it, finished by
# animation-state.sh -r. Every frame and the poster must equal, byte for byte,
# what one vexalon-render process writes, and so must the mesh and the video.
#
#   tests/ci/slurm_farm.sh BUILD
#
# Needs root (it installs the packages and runs the daemons as root). The daemons are stopped,
# and the temporary folder removed, when the script ends.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
build=$(cd "${1:?usage: slurm_farm.sh BUILD}" && pwd)
export VEXALON_RENDER=$build/cli/vexalon-render
farm=$repo/cli/farm
[[ -x $VEXALON_RENDER ]] || { echo "slurm_farm: no $VEXALON_RENDER; build first" >&2; exit 2; }

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q --no-install-recommends munge slurmctld slurmd slurm-client ffmpeg >/dev/null

SLURM_TEST_NAME=slurm_farm
# shellcheck source=tests/ci/slurm_lib.sh
source "$repo/tests/ci/slurm_lib.sh"
# shellcheck source=tests/ci/slurm_single_node.sh
source "$repo/tests/ci/slurm_single_node.sh"

work=$(mktemp -d /tmp/vexalon-farm.XXXXXX)
finish() {
  local status=$?
  if ((status != 0)); then
    echo "slurm_farm: FAILED; the jobs' output and the daemons' logs follow" >&2
    tail -n 20 "$work"/logs/* "$work"/slurm/log/* >&2 2>/dev/null || true
  fi
  slurm_stop
  rm -rf "$work"
}
trap finish EXIT
slurm_start "$work/slurm"
cd "$work"
mkdir logs one one-big

cores=$(nproc)
cpus=$((cores / 4 > 0 ? cores / 4 : 1))  # four tasks share the machine
echo "slurm_farm: $cores cores; each of the four array tasks gets $cpus of them"

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

write_keyframes

# --- An animation of 12 frames as a job array of four tasks, into a folder whose name has a
# backslash (printf would read it as an escape). ---
frames=12
size=640x480
start=$(now)
"$VEXALON_RENDER" --animate key0.vxn key1.vxn key2.vxn --frames $frames --size $size \
  --threads "$cores" -o one/f_%04d.png >logs/one.log 2>&1
single=$(seconds "$start" "$(now)")
start=$(now)
# The arguments of this first animation, which the last stage finishes once Slurm forgets it.
animation=("$frames" 'b\x41ck/f_%04d.png' key0.vxn key1.vxn key2.vxn -- --size "$size")
first_job=$(sbatch --parsable --array=0-3 --cpus-per-task="$cpus" \
  --output='logs/animation-%A_%a.out' "$farm/render-animation.sbatch" "${animation[@]}")
wait_job "$first_job" 120
sliced=$(seconds "$start" "$(now)")
same_frames 'b\x41ck' one strict
echo "slurm_farm: animation, $frames frames of $size: one process ($cores threads) $single s;" \
  "Slurm array of 4 tasks x $cpus CPUs $sliced s from submission to the last frame; all frames equal"

# --- The same animation from a keys folder of the Animation dialog: its render.sh, submitted
# from another folder with the program and the farm scripts named relative to it; the folder's
# name ends in a newline, beside a folder without it. ---
mkdir keys $'keys\n'
"$build/tests/animation_keys_folder" $'keys\n' $frames $size 'frames/f_%04d.png' key0.vxn \
  key1.vxn key2.vxn
start=$(now)
submitted=$(cd logs && TASKS=4 CPUS=$cpus FARM=$(realpath --relative-to=. "$farm") \
  VEXALON_RENDER=$(realpath --relative-to=. "$VEXALON_RENDER") \
  SBATCH_OUTPUT="$work/logs/keys-%A_%a.out" sh $'../keys\n/render.sh' sbatch)
[[ $submitted =~ ^Submitted\ batch\ job\ ([0-9]+)$ ]] || fail "render.sh sbatch said: $submitted"
wait_job "${BASH_REMATCH[1]}" 120
same_frames $'keys\n/frames' one strict
[[ -z $(ls -A keys) ]] || fail "render.sh of 'keys\n' wrote into keys: $(ls -A keys)"
echo "slurm_farm: the keys folder's render.sh sbatch, 4 tasks x $cpus CPUs, $(seconds "$start" \
  "$(now)") s; all frames equal"

# --- A 2 x 2 poster: the tiles as a job array, the join as a job that depends on it. ---
poster=643x481  # uneven, so that the tiles differ in size
start=$(now)
"$VEXALON_RENDER" --params key1.vxn --size $poster --threads "$cores" -o poster-one.png \
  >logs/poster-one.log 2>&1
single=$(seconds "$start" "$(now)")
start=$(now)
jobs=$(SBATCH_OUTPUT='logs/%x-%j.out' "$farm/submit-poster.sh" -c "$cpus" key1.vxn $poster 2x2 \
  tiles poster.png)
read -r tilejob joinjob <<<"$jobs"
wait_job "$tilejob" 120
wait_job "$joinjob" 60
sliced=$(seconds "$start" "$(now)")
cmp poster.png poster-one.png || fail "the joined poster differs from the single run's"
echo "slurm_farm: poster, $poster in 2 x 2 tiles: one process $single s; Slurm tiles and join" \
  "$sliced s; the joined poster equals the single run's"

# --- Smooth pictures: an animation and a 2 x 2 poster with --supersample passed through. ---
mkdir smooth-one smooth-farm
smooth=(--supersample 3 --depth 16)
"$VEXALON_RENDER" --animate key0.vxn key1.vxn key2.vxn --frames 6 --size 160x120 "${smooth[@]}" \
  -o smooth-one/f_%04d.png >logs/smooth-one.log 2>&1
job=$(sbatch --parsable --array=0-2 --cpus-per-task="$cpus" --output='logs/smooth-%A_%a.out' \
  "$farm/render-animation.sbatch" 6 'smooth-farm/f_%04d.png' key0.vxn key1.vxn key2.vxn -- \
  --size 160x120 "${smooth[@]}")
wait_job "$job" 120
same_frames smooth-farm smooth-one strict
"$VEXALON_RENDER" --params key1.vxn --size $poster "${smooth[@]}" -o smooth-poster-one.png \
  >logs/smooth-poster-one.log 2>&1
jobs=$(SBATCH_OUTPUT='logs/%x-%j.out' "$farm/submit-poster.sh" -c "$cpus" key1.vxn $poster 2x2 \
  smooth-tiles smooth-poster.png -- "${smooth[@]}")
read -r tilejob joinjob <<<"$jobs"
wait_job "$tilejob" 120
wait_job "$joinjob" 60
cmp smooth-poster.png smooth-poster-one.png || fail "the joined smooth poster differs"
echo "slurm_farm: smooth animation (6 frames, 3 x 3 samples, 16 bits) and smooth 2 x 2 poster" \
  "equal the single runs'"

# --- Lit pictures: OpenEXR frames and a 2 x 2 OpenEXR poster with --lit passed through. ---
mkdir lit-one lit-farm
lit=(--lit --supersample 2)
"$VEXALON_RENDER" --animate key0.vxn key1.vxn key2.vxn --frames 4 --size 96x72 "${lit[@]}" \
  -o lit-one/f_%04d.exr >logs/lit-one.log 2>&1
job=$(sbatch --parsable --array=0-1 --cpus-per-task="$cpus" --output='logs/lit-%A_%a.out' \
  "$farm/render-animation.sbatch" 4 'lit-farm/f_%04d.exr' key0.vxn key1.vxn key2.vxn -- \
  --size 96x72 "${lit[@]}")
wait_job "$job" 120
same_frames lit-farm lit-one strict
lit_poster=203x151
"$VEXALON_RENDER" --params key1.vxn --size $lit_poster "${lit[@]}" -o lit-poster-one.exr \
  >logs/lit-poster-one.log 2>&1
jobs=$(SBATCH_OUTPUT='logs/%x-%j.out' "$farm/submit-poster.sh" -c "$cpus" key1.vxn $lit_poster \
  2x2 lit-tiles lit-poster.exr -- "${lit[@]}")
read -r tilejob joinjob <<<"$jobs"
wait_job "$tilejob" 120
wait_job "$joinjob" 60
cmp lit-poster.exr lit-poster-one.exr || fail "the joined lit poster differs"
echo "slurm_farm: lit animation (4 OpenEXR frames, 2 x 2 samples) and lit 2 x 2 OpenEXR poster" \
  "equal the single runs'"

# --- An animation and its video: the frames as a job array, the video as a job that waits for
# every task (submit-animation.sh --video); the video is one process's, byte for byte. ---
start=$(now)
"$VEXALON_RENDER" --animate key0.vxn key1.vxn key2.vxn --frames 12 --size 160x120 --fps 30 \
  -o video-one.webm >logs/video-one.log 2>&1
jobs=$(SBATCH_OUTPUT='logs/%x-%j.out' "$farm/submit-animation.sh" -t 4 -c "$cpus" \
  --video video.webm --fps 30 12 'video-frames/f_%04d.png' key0.vxn key1.vxn key2.vxn -- \
  --size 160x120)
read -r array videojob <<<"$jobs"
[[ -n $videojob ]] || fail "submit-animation.sh printed no video job: $jobs"
wait_job "$array" 120
wait_job "$videojob" 60
cmp video.webm video-one.webm || fail "the farm's video differs from one process's"
echo "slurm_farm: a 12-frame animation as 4 tasks and its video as a job after them:" \
  "$(seconds "$start" "$(now)") s; the video equals one process's"
# A frame and the video lost: animation-state.sh -r -v submits the frame's task again and the
# video after it, and the video is the same again.
start=$(now)
video_state=(4 12 'video-frames/f_%04d.png' key0.vxn key1.vxn key2.vxn -- --size 160x120)
rm video.webm video-frames/f_0005.png
status=0
SBATCH_OUTPUT='logs/%x-%j.out' bash "$farm/animation-state.sh" -j "$array" -r -c "$cpus" \
  -v video.webm -f 30 "${video_state[@]}" >logs/video-state.txt || status=$?
cat logs/video-state.txt
((status == 1)) || fail "animation-state.sh -r -v of a lost frame and video: status $status"
grep -qxF 'animation-state: video video.webm: missing' logs/video-state.txt ||
  fail "animation-state.sh does not tell that the video is missing"
again=$(sed -n 's/^animation-state: submitted tasks [0-9]* again as job \([0-9]*\)$/\1/p' \
  logs/video-state.txt)
made="animation-state: submitted the video video.webm as job \([0-9]*\), after job $again"
videojob=$(sed -n "s/^$made\$/\1/p" logs/video-state.txt)
[[ -n $again && -n $videojob ]] || fail "animation-state.sh did not submit the task and the video"
wait_job "$again" 120
wait_job "$videojob" 60
cmp video.webm video-one.webm || fail "the video made again differs from one process's"
bash "$farm/animation-state.sh" -v video.webm "${video_state[@]}" >logs/video-state.txt ||
  fail "animation-state.sh -v after the video was made again: $(cat logs/video-state.txt)"
grep -qxF 'animation-state: video video.webm: present' logs/video-state.txt ||
  fail "animation-state.sh does not tell that the video is present"
echo "slurm_farm: a lost frame and video made again by animation-state.sh -r -v (job $again," \
  "then job $videojob): $(seconds "$start" "$(now)") s; the video equals one process's"

# --- A mesh in four slabs: the slabs as a job array, the join as a job that depends on it. ---
start=$(now)
"$VEXALON_RENDER" --params key1.vxn --mesh 160 --threads "$cores" -o mesh-one.stl \
  >logs/mesh-one.log 2>&1
single=$(seconds "$start" "$(now)")
start=$(now)
jobs=$(SBATCH_OUTPUT='logs/%x-%j.out' "$farm/submit-mesh.sh" -c "$cpus" key1.vxn 160 4 parts \
  mesh.stl)
read -r slabjob joinjob <<<"$jobs"
wait_job "$slabjob" 120
wait_job "$joinjob" 60
sliced=$(seconds "$start" "$(now)")
cmp mesh.stl mesh-one.stl || fail "the joined mesh differs from the single run's"
echo "slurm_farm: mesh of 160 cells in 4 slabs: one process $single s; Slurm slabs and join" \
  "$sliced s; the joined mesh equals the single run's"

# --- An array cancelled half-way, then submitted again. ---
frames=24
size=1280x960  # slow enough frames that the cancel lands while the tasks render
start=$(now)
"$VEXALON_RENDER" --animate key0.vxn key1.vxn key2.vxn --frames $frames --size $size \
  --threads "$cores" -o one-big/f_%04d.png >logs/one-big.log 2>&1
single=$(seconds "$start" "$(now)")
slow_cpus=$((cpus < 2 ? cpus : 2))  # at most two, so that many cores do not outrun the cancel
submit_big() {
  sbatch --parsable --array=0-3 --cpus-per-task="$slow_cpus" --output='logs/cancel-%A_%a.out' \
    "$farm/render-animation.sbatch" $frames 'big/f_%04d.png' key0.vxn key1.vxn key2.vxn -- \
    --size $size
}
count_big() { find big -maxdepth 1 -name 'f_*.png' 2>/dev/null | wc -l; }
start=$(now)
job=$(submit_big)
deadline=$((SECONDS + 120))
until (($(count_big) >= frames / 2)); do
  ((SECONDS < deadline)) || fail "no frames of job $job after 120 s"
  sleep 0.05
done
scancel "$job"
wait_job "$job" 60 'CANCELLED|COMPLETED'  # a task may have finished before the cancel
done_before=$(count_big)
((done_before < frames)) || fail "all $frames frames were done before the cancel took effect"
for file in big/f_*.png; do
  cmp -- "$file" "one-big/${file##*/}" || fail "$file, left by the cancelled job, is not complete"
done
job=$(submit_big)
wait_job "$job" 180
sliced=$(seconds "$start" "$(now)")
same_frames big one-big
echo "slurm_farm: cancelled after $done_before of $frames frames of $size (each complete and" \
  "correct); the resubmitted array rendered the other $((frames - done_before)); all frames equal." \
  "One process $single s; Slurm, 4 tasks x $slow_cpus CPUs, both submissions, $sliced s"

# --- Mistakes refused: an array that does not match the frames (every task says so, none
# renders), posters that every tile would refuse (nothing submitted). ---
start=$(now)
job=$(sbatch --parsable --array=1-4 --output='logs/mismatch-%A_%a.out' \
  "$farm/render-animation.sbatch" 10 'mismatch/f_%04d.png' key0.vxn key1.vxn -- --size 64x48)
wait_job "$job" 60 FAILED
for task in 1 2 3 4; do
  grep -q 'is not 0-4: submit --array=0-(T-1)' "logs/mismatch-${job}_$task.out" ||
    fail "task $task of --array=1-4 for 10 frames: $(cat "logs/mismatch-${job}_$task.out")"
done
[[ ! -e mismatch ]] || fail "a task of --array=1-4 rendered $(ls mismatch)"
for poster in "key1.vxn 5x5 6x1 refused refused.png" \
  "key1.vxn 64x48 2x2 refused refused.png --supersample 2"; do
  status=0
  # shellcheck disable=SC2086  # the words of the submission
  "$farm/submit-poster.sh" $poster >logs/refused.txt 2>&1 || status=$?
  ((status == 2)) || fail "submit-poster.sh $poster: status $status ($(cat logs/refused.txt))"
done
[[ -z $(squeue --noheader --format=%i) ]] || fail "a refused poster was submitted: $(squeue)"
echo "slurm_farm: --array=1-4 for 10 frames refused by each task; two posters refused at" \
  "submission; $(seconds "$start" "$(now)") s"

# --- A job that Slurm has forgotten (MinJobAge): animation-state.sh says so and submits the
# tasks that lack frames again; a user's files beside a missing frame stay, a temporary file of a
# killed render goes. ---
start=$(now)
sed -i 's/^MinJobAge=.*/MinJobAge=2/' "$SLURM_CONF"
scontrol reconfigure
deadline=$((SECONDS + 60))
while forgotten=$(scontrol show job "$first_job" 2>&1); do
  ((SECONDS < deadline)) || fail "Slurm still knows job $first_job 60 s after MinJobAge=2"
  sleep 0.5
done
[[ $forgotten == *"Invalid job id specified"* ]] || fail "scontrol show job: $forgotten"
rm 'b\x41ck/f_0002.png' 'b\x41ck/f_0008.png'
mkdir bAck
for mine in 'b\x41ck/f_0008.png.backup' 'b\x41ck/f_0008.png.readme' bAck/f_0002.png.backup; do
  printf 'mine\n' >"$mine"
done
# A render killed while it writes frame 8 (by the file size limit) leaves its temporary file.
(ulimit -f 1 && "$VEXALON_RENDER" --params key0.vxn --size 640x480 -o 'b\x41ck/f_0008.png'
  exit $?) 2>/dev/null || true
leftover=$(find 'b\x41ck' -name '.f_0008.png.vexalon-tmp-*')
[[ -n $leftover ]] || fail "the killed render left no temporary file"
status=0
SBATCH_OUTPUT='logs/forgotten-%A_%a.out' bash "$farm/animation-state.sh" -j "$first_job" -r \
  -c "$cpus" 4 "${animation[@]}" >logs/forgotten.txt || status=$?
cat logs/forgotten.txt
((status == 1)) || fail "animation-state.sh -r of a forgotten job: status $status"
grep -q "^animation-state: job $first_job: no longer known to Slurm" logs/forgotten.txt ||
  fail "animation-state.sh does not say that job $first_job is forgotten"
grep -q '^animation-state: 1 temporary file(s) of stopped renders' logs/forgotten.txt ||
  fail "animation-state.sh does not count the temporary file alone"
again=$(sed -n 's/^animation-state: submitted tasks 0,2 again as job \([0-9]*\)$/\1/p' \
  logs/forgotten.txt)
[[ -n $again ]] || fail "animation-state.sh did not submit tasks 0 and 2 again"
# Finished jobs are forgotten within seconds now: the frames tell what the tasks did.
deadline=$((SECONDS + 120))
while [[ -n $(squeue --noheader --jobs="$again" --format=%i 2>/dev/null) ]]; do
  ((SECONDS < deadline)) || fail "job $again still queued after 120 s"
  sleep 0.1
done
bash "$farm/animation-state.sh" 4 "${animation[@]}" >/dev/null ||
  fail "frames still missing after the resubmission: $(cat logs/forgotten-"$again"_*.out)"
[[ ! -e $leftover ]] || fail "the resubmitted task left $leftover"
for mine in 'b\x41ck/f_0008.png.backup' 'b\x41ck/f_0008.png.readme' bAck/f_0002.png.backup; do
  [[ $(cat "$mine") == mine ]] || fail "the resubmitted task removed the user's $mine"
  rm "$mine"
done
same_frames 'b\x41ck' one strict
echo "slurm_farm: job $first_job forgotten by Slurm; animation-state.sh submitted tasks 0 and 2" \
  "again as job $again, which rendered the two missing frames and removed only the temporary" \
  "file; $(seconds "$start" "$(now)") s"
