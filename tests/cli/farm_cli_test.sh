#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The farm scripts of cli/farm and a keys folder's render.sh, run without Slurm: the batch
# scripts as Slurm starts a task (its SLURM_ARRAY_* variables), sbatch and scontrol stood in for
# by scripts that record their arguments or answer as Slurm does. tests/ci/slurm_farm.sh runs
# the same scripts on a real Slurm.
# Usage: farm_cli_test.sh VEXALON_RENDER ANIMATION_KEYS_FOLDER PART, PART one of patterns,
# leftovers, arrays, forgotten_job, poster_submission, keys_folder, lit, video.
set -euo pipefail
RENDER=$(realpath "$1")
KEYS_FOLDER=$(realpath "$2")
PART=$3
FARM=$(realpath "$(dirname "$0")/../../cli/farm")
# shellcheck source=cli_lib.sh
source "$(dirname "$0")/cli_lib.sh"
export VEXALON_RENDER=$RENDER

quick_keys() {
  key a.vxn Step=60 FineStep=6 MaxIterations=12 4th-Dimension=0.000000
  key b.vxn Step=60 FineStep=6 MaxIterations=16 4th-Dimension=0.250000 RotateY=30.000000
}
readonly size=(--size 32x24)

# Task $1 of an array 0-($2-1) of render-animation.sbatch, with the arguments that follow.
task() {
  local id=$1 count=$2
  shift 2
  SLURM_ARRAY_TASK_ID=$id SLURM_ARRAY_TASK_MIN=0 SLURM_ARRAY_TASK_MAX=$((count - 1)) \
    SLURM_ARRAY_TASK_COUNT=$count SLURM_ARRAY_TASK_STEP=1 bash "$FARM/render-animation.sbatch" "$@"
}

# The files under folder $1, one a line in byte order, names quoted (printf's %q) so that any
# byte shows; quoted NAME... prints names so.
files_in() {
  (cd "$1" && find . -mindepth 1 -type f -printf '%P\0' | LC_ALL=C sort -z |
    while IFS= read -r -d '' name; do printf '%q\n' "$name"; done)
}
quoted() { printf '%q\n' "$@"; }

# stand-ins for sbatch and scontrol in bin/: sbatch logs its arguments (one a line, %q) into
# sbatch.log and prints a job id; scontrol answers with the text of $SCONTROL_SAYS and the status
# $SCONTROL_STATUS.
stand_ins() {
  mkdir -p bin
  cat >bin/sbatch <<'EOF'
#!/usr/bin/env bash
{
  printf '%q\n' "$@"
  printf 'VEXALON_RENDER=%q VEXALON_TASKS=%q\n' "${VEXALON_RENDER:-}" "${VEXALON_TASKS:-}"
  echo --
} >>"$SBATCH_LOG"
echo 4712
EOF
  cat >bin/scontrol <<'EOF'
#!/usr/bin/env bash
printf '%s\n' "$SCONTROL_SAYS" >&2
exit "$SCONTROL_STATUS"
EOF
  chmod +x bin/sbatch bin/scontrol
  export SBATCH_LOG=$PWD/sbatch.log
  : >"$SBATCH_LOG"
  PATH=$PWD/bin:$PATH
}

# Frame patterns are read as vexalon-render reads them, by the tasks and by animation-state.sh:
# no backslash escape, %% a percent sign in a folder's name, a folder ending in a newline beside
# one without it, the frame number in a folder's name, a folder starting with a dash.
patterns() {
  quick_keys
  local pattern n=0 folder
  # Each pattern with the folders of its frames, between slashes, for vexalon-render alone.
  local -A folders=(['b\x41ck/f_%04d.png']='b\x41ck' ['p 100%%/f_%d.png']='p 100%'
    [$'nl\n/f_%02d.png']=$'nl\n' ['d_%d/f.png']='d_0/d_1/d_2/d_3' ['-x/f_%d.png']='-x')
  for pattern in "${!folders[@]}"; do
    n=$((n + 1))
    # Beside the frames, a user's file where printf's \x41 would put frame 1 (it stays, so the
    # listings below are the same), and a folder nl.
    for folder in "ref$n" "farm$n"; do
      mkdir -p "$folder/bAck" "$folder/nl"
      printf 'mine\n' >"$folder/bAck/f_0001.png.backup"
    done
    # shellcheck disable=SC2086  # the folders are the words between slashes
    (cd "ref$n" && set -f && IFS=/ && mkdir -- ${folders[$pattern]})
    (cd "ref$n" && "$RENDER" --animate ../a.vxn ../b.vxn --frames 4 "${size[@]}" -o "$pattern" \
      2>/dev/null) || fail "vexalon-render does not take $pattern"
    (cd "farm$n" && for t in 0 1; do
      task $t 2 4 "$pattern" ../a.vxn ../b.vxn -- "${size[@]}" >>../tasks.log 2>&1 ||
        fail "task $t of '$pattern': $(tail -n 3 ../tasks.log)"
    done)
    [ "$(files_in "farm$n")" = "$(files_in "ref$n")" ] ||
      fail "'$pattern': the tasks wrote $(files_in "farm$n"), vexalon-render $(files_in "ref$n")"
    [ -z "$(ls -A "farm$n/nl")" ] || fail "'$pattern': the tasks wrote into nl/"
    (cd "farm$n" && bash "$FARM/animation-state.sh" 2 4 "$pattern" ../a.vxn ../b.vxn -- \
      "${size[@]}" >../state.log) || fail "'$pattern': animation-state says $(cat state.log)"
    grep -qF '4 of 4 frames present' state.log || fail "'$pattern': $(cat state.log)"
  done

  # A pattern that vexalon-render refuses is a mistake, before anything is removed or made.
  for pattern in 'f_%s.png' 'f.png' 'f_%d_%d.png' 'bad/f_%x.png'; do
    local status=0 tasks
    for tasks in 1 6; do  # task 0 of 6 has none of the 4 frames
      status=0
      task 0 $tasks 4 "$pattern" a.vxn b.vxn >out.log 2>&1 || status=$?
      [ "$status" -eq 2 ] || fail "task 0 of $tasks took '$pattern': status $status"
    done
    status=0
    bash "$FARM/animation-state.sh" 1 4 "$pattern" a.vxn b.vxn >out.log 2>&1 || status=$?
    [ "$status" -eq 2 ] || fail "animation-state took '$pattern': status $status"
  done
  [ ! -e bad ] || fail "a refused pattern made its folder"
}

# Beside a missing frame, only a temporary file's name (.NAME.vexalon-tmp-XXXXXX, a regular
# file) is taken for a stopped render's leftover: the user's files of any other name stay, and
# so do links and folders of that name.
leftovers() {
  quick_keys
  mkdir -p frames tiles
  task 0 1 4 'frames/f_%04d.png' a.vxn b.vxn -- "${size[@]}" >task.log 2>&1
  cp frames/f_0002.png kept.png
  rm frames/f_0002.png
  local user=(f_0002.png.backup f_0002.png.readme f_0002.png.A1b2C3 .f_0002.png.A1b2C3
    .f_0002.png.vexalon-tmp-abc .f_0002.png.vexalon-tmp-abcdefg f_0002.png.vexalon-tmp-abcdef
    .f_0002.png.vexalon-tmp-abc-ef .f_0001.png.vexalon-tmp-abcdef)
  for name in "${user[@]}"; do printf 'mine\n' >"frames/$name"; done
  printf 'partial' >frames/.f_0002.png.vexalon-tmp-k1LLed
  ln -s ../kept.png frames/.f_0002.png.vexalon-tmp-Linked
  mkdir frames/.f_0002.png.vexalon-tmp-Folder
  local status=0
  bash "$FARM/animation-state.sh" 1 4 'frames/f_%04d.png' a.vxn b.vxn >state.log || status=$?
  [ "$status" -eq 1 ] || fail "animation-state: status $status with a frame missing"
  grep -q '^animation-state: 1 temporary file(s) of stopped renders' state.log ||
    fail "animation-state counts other temporary files: $(cat state.log)"
  task 0 1 4 'frames/f_%04d.png' a.vxn b.vxn -- "${size[@]}" >task.log 2>&1
  same frames/f_0002.png kept.png
  [ ! -e frames/.f_0002.png.vexalon-tmp-k1LLed ] || fail "the leftover stayed"
  grep -q 'removed frames/.f_0002.png.vexalon-tmp-k1LLed, left by' task.log || fail "$(cat task.log)"
  [ "$(grep -c removed task.log)" -eq 1 ] || fail "a task removed more: $(cat task.log)"
  for name in "${user[@]}"; do
    [ "$(cat "frames/$name")" = mine ] || fail "a task removed the user's $name"
  done
  [ -L frames/.f_0002.png.vexalon-tmp-Linked ] && [ -d frames/.f_0002.png.vexalon-tmp-Folder ] ||
    fail "a task removed a link or a folder"

  # A tile's likewise.
  key p.vxn Step=60 FineStep=6
  printf 'mine\n' >tiles/tile-0001.png.backup
  printf 'partial' >tiles/.tile-0001.png.vexalon-tmp-Zz9Zz9
  SLURM_ARRAY_TASK_ID=1 bash "$FARM/render-poster-tile.sbatch" p.vxn 32x24 2x1 tiles >tile.log 2>&1
  [ -f tiles/tile-0001.png ] && [ ! -e tiles/.tile-0001.png.vexalon-tmp-Zz9Zz9 ] ||
    fail "the tile's task: $(cat tile.log)"
  [ "$(cat tiles/tile-0001.png.backup)" = mine ] || fail "a tile's task removed the user's file"

  # The name a killed vexalon-render leaves is the name the scripts remove: a frame killed while
  # it writes (by the file size limit: SIGXFSZ ends it before it can clean up).
  rm frames/f_0003.png
  status=0
  # (not the subshell's last command, so that the subshell, whose errors go nowhere, waits for it)
  (ulimit -f 1 && "$RENDER" --params a.vxn --size 200x200 -o frames/f_0003.png; exit $?) \
    2>/dev/null || status=$?
  [ "$status" -eq $((128 + $(kill -l XFSZ))) ] || fail "a render over the size limit: status $status"
  shopt -s nullglob
  local left=(frames/.f_0003.png.vexalon-tmp-*)
  shopt -u nullglob
  [ "${#left[@]}" -eq 1 ] || fail "a killed render left $(ls -A frames)"
  bash "$FARM/animation-state.sh" 1 4 'frames/f_%04d.png' a.vxn b.vxn >state.log || true
  grep -q '^animation-state: 1 temporary file(s) of stopped renders' state.log ||
    fail "animation-state does not count ${left[0]}: $(cat state.log)"
  task 0 1 4 'frames/f_%04d.png' a.vxn b.vxn -- "${size[@]}" >task.log 2>&1
  [ ! -e "${left[0]}" ] || fail "the task left ${left[0]}, which a killed render wrote"
  [ -f frames/f_0003.png ] || fail "the task did not render frame 3 again"
}

# An array other than 0-(T-1) without VEXALON_TASKS is reported by every task, which renders
# nothing; with VEXALON_TASKS=T any tasks of the T may run again.
arrays() {
  quick_keys
  local each id min max count step status
  for each in "1-4:1 1 4 4 1" "1-4:4 1 4 4 1" "0-9:2:4 0 8 5 2" "0,2,3:2 0 3 3 1"; do
    read -r id min max count step <<<"${each#*:}"
    status=0
    SLURM_ARRAY_TASK_ID=$id SLURM_ARRAY_TASK_MIN=$min SLURM_ARRAY_TASK_MAX=$max \
      SLURM_ARRAY_TASK_COUNT=$count SLURM_ARRAY_TASK_STEP=$step \
      bash "$FARM/render-animation.sbatch" 10 'frames/f_%d.png' a.vxn b.vxn -- "${size[@]}" \
      >out.log 2>&1 || status=$?
    [ "$status" -eq 2 ] || fail "--array=${each%%:*}, task $id: status $status"
    grep -q "is not 0-$max: submit --array=0-(T-1)" out.log || fail "--array=${each%%:*}: $(cat out.log)"
  done
  [ ! -e frames ] || fail "a task of a wrong array rendered $(ls frames)"
  SLURM_ARRAY_TASK_ID=1 SLURM_ARRAY_TASK_MIN=1 SLURM_ARRAY_TASK_MAX=4 SLURM_ARRAY_TASK_COUNT=4 \
    SLURM_ARRAY_TASK_STEP=1 VEXALON_TASKS=5 \
    bash "$FARM/render-animation.sbatch" 10 'frames/f_%d.png' a.vxn b.vxn -- "${size[@]}" \
    >out.log 2>&1 || fail "VEXALON_TASKS=5, task 1: $(cat out.log)"
  [ "$(ls frames)" = "$(printf 'f_2.png\nf_3.png')" ] || fail "task 1 of 5 rendered $(ls frames)"
}

# -j JOB of a job Slurm has forgotten: said so, and the missing tasks are submitted again; when
# Slurm cannot be asked, nothing is submitted.
forgotten_job() {
  quick_keys
  stand_ins
  task 0 1 10 'frames/f_%04d.png' a.vxn b.vxn -- "${size[@]}" >task.log 2>&1
  rm frames/f_0002.png frames/f_0008.png
  local state=(bash "$FARM/animation-state.sh" -j 4711 -r 4 10 'frames/f_%04d.png' a.vxn b.vxn
    -- "${size[@]}") status=0
  SCONTROL_SAYS='slurm_load_jobs error: Invalid job id specified' SCONTROL_STATUS=1 \
    "${state[@]}" >state.log 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "a forgotten job: status $status ($(cat state.log))"
  grep -q '^animation-state: job 4711: no longer known to Slurm' state.log || fail "$(cat state.log)"
  grep -q '^animation-state: submitted tasks 1,3 again as job 4712$' state.log ||
    fail "$(cat state.log)"
  [ "$(head -n 4 sbatch.log)" = "$(quoted --parsable --array=1,3 --cpus-per-task=1 \
    "$FARM/render-animation.sbatch")" ] || fail "sbatch was called with $(cat sbatch.log)"
  grep -qx 'VEXALON_RENDER=.* VEXALON_TASKS=4' sbatch.log || fail "sbatch had $(cat sbatch.log)"

  : >sbatch.log
  status=0
  SCONTROL_SAYS='slurm_load_jobs error: Unable to contact slurm controller (connect failure)' \
    SCONTROL_STATUS=1 "${state[@]}" >state.log 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "no controller: status $status ($(cat state.log))"
  grep -q 'Unable to contact slurm controller' state.log || fail "$(cat state.log)"
  [ ! -s sbatch.log ] || fail "submitted without knowing the job's state: $(cat sbatch.log)"
}

# Each case WHAT:ARGUMENTS of the farm script $1 is refused with exit status 2 and a message
# of its own, and nothing is submitted.
refused_submissions() {
  local script=$1 each status
  shift
  for each in "$@"; do
    status=0
    # shellcheck disable=SC2086  # the words of the case
    bash "$FARM/$script.sh" ${each#*:} >out.log 2>&1 || status=$?
    [ "$status" -eq 2 ] || fail "${each%%:*}: status $status ($(cat out.log))"
    grep -q "^$script: " out.log || fail "${each%%:*}: no message"
  done
  [ ! -s sbatch.log ] || fail "a refused submission was submitted: $(cat sbatch.log)"
}

# What every tile's task would refuse is refused at submission: nothing is submitted.
poster_submission() {
  key p.vxn Step=60 FineStep=6
  stand_ins
  refused_submissions submit-poster "grid wider:p.vxn 5x5 6x1 tiles p.png" \
    "grid higher:p.vxn 5x5 1x6 tiles p.png" \
    "options without --:p.vxn 32x24 2x2 tiles p.png --supersample 2" \
    "size:p.vxn 32x 2x2 tiles p.png" "grid:p.vxn 32x24 2 tiles p.png" \
    "no parameters:missing.vxn 32x24 2x2 tiles p.png" "too few:p.vxn 32x24 2x2 tiles"
  bash "$FARM/submit-poster.sh" -c 2 p.vxn 32x24 2x2 tiles p.png -- --supersample 2 >out.log ||
    fail "a good poster: $(cat out.log)"
  [ "$(cat out.log)" = "4712 4712" ] || fail "submit-poster printed $(cat out.log)"
  grep -qxF -- "$(quoted --array=0-3)" sbatch.log && grep -qx -- '--supersample' sbatch.log ||
    fail "sbatch had $(cat sbatch.log)"
  # An OpenEXR poster: its tiles are OpenEXR tiles.
  : >sbatch.log
  bash "$FARM/submit-poster.sh" p.vxn 32x24 2x2 tiles p.EXR -- --lit >out.log ||
    fail "an OpenEXR poster: $(cat out.log)"
  grep -qx -- '\.exr' sbatch.log && grep -qx -- 'p.EXR' sbatch.log && grep -qx -- '--lit' sbatch.log ||
    fail "sbatch had $(cat sbatch.log)"
}

# Lit pictures through the farm scripts: an animation's OpenEXR frames, posters of PNG and of
# OpenEXR tiles joined by the join's script, each the file of one run.
lit() {
  quick_keys
  mkdir frames
  local lit=(-- --lit --size 40x30 --supersample 2)
  task 0 2 3 'frames/f_%d.exr' a.vxn b.vxn "${lit[@]}" >task.log 2>&1 || fail "$(cat task.log)"
  task 1 2 3 'frames/f_%d.exr' a.vxn b.vxn "${lit[@]}" >task.log 2>&1 || fail "$(cat task.log)"
  "$RENDER" --animate a.vxn b.vxn --frames 3 "${lit[@]:1}" -o 'one_%d.exr' 2>/dev/null
  for n in 0 1 2; do same "frames/f_$n.exr" "one_$n.exr"; done
  bash "$FARM/animation-state.sh" 2 3 'frames/f_%d.exr' a.vxn b.vxn >state.log ||
    fail "animation-state of a whole lit animation: $(cat state.log)"
  key p.vxn RotateY=25.000000
  printf '[Lighting]\r\nRenderer=Lit\r\nBackground=Transparent\r\n' >>p.vxn
  local ending tile
  for ending in .png .exr; do
    for tile in 0 1 2 3; do
      SLURM_ARRAY_TASK_ID=$tile bash "$FARM/render-poster-tile.sbatch" p.vxn 41x31 2x2 tiles \
        "$ending" -- --supersample 2 >tile.log 2>&1 || fail "tile $tile: $(cat tile.log)"
    done
    [ -f "tiles/tile-0003$ending" ] || fail "no tile-0003$ending: $(ls tiles)"
    bash "$FARM/join-poster.sbatch" 2x2 tiles "poster$ending" >join.log 2>&1 ||
      fail "the join: $(cat join.log)"
    "$RENDER" --params p.vxn --size 41x31 --supersample 2 -o "one$ending" 2>/dev/null
    same "poster$ending" "one$ending"
  done
}

# render.sh runs in its own folder, whatever its name; a relative VEXALON_RENDER or FARM is
# taken from where it was started; it makes the frames' folder as the pattern names it.
keys_folder() {
  quick_keys
  stand_ins
  mkdir trail $'trail\n'
  "$KEYS_FOLDER" trail 2 32x24 'frames/f_%d.png' a.vxn a.vxn
  "$KEYS_FOLDER" $'trail\n' 3 32x24 'p 100%%/f_%d.png' a.vxn b.vxn
  mkdir -p $'from\n/bin'
  ln -s "$RENDER" $'from\n/bin/vexalon-render'
  (cd $'from\n' && VEXALON_RENDER=bin/vexalon-render sh $'../trail\n/render.sh' >../run.log 2>&1) ||
    fail "render.sh from another folder: $(cat run.log)"
  [ "$(files_in $'trail\n')" = "$(quoted animation.ini key_00.vxn key_01.vxn 'p 100%/f_0.png' \
    'p 100%/f_1.png' 'p 100%/f_2.png' render.sh)" ] || fail "render.sh wrote $(files_in $'trail\n')"
  [ "$(files_in trail)" = "$(quoted animation.ini key_00.vxn key_01.vxn render.sh)" ] ||
    fail "render.sh of 'trail\n' wrote into trail: $(files_in trail)"
  "$RENDER" --animate a.vxn b.vxn --frames 3 "${size[@]}" -o ref_%d.png 2>/dev/null
  for n in 0 1 2; do same $'trail\n'"/p 100%/f_$n.png" ref_$n.png; done

  (cd $'from\n' && VEXALON_RENDER=bin/vexalon-render FARM=../farm TASKS=3 CPUS=2 \
    sh $'../trail\n/render.sh' sbatch >../run.log 2>&1) || fail "render.sh sbatch: $(cat run.log)"
  local here
  here=$(pwd; echo .)
  here=${here%??}
  [ "$(sed -n 3p sbatch.log)" = "$(printf '%q' "$here/from"$'\n'"/../farm/render-animation.sbatch")" ] ||
    fail "render.sh sbatch named the farm $(sed -n 3p sbatch.log)"
  grep -qxF "VEXALON_RENDER=$(printf '%q' "$here/from"$'\n'"/bin/vexalon-render") VEXALON_TASKS=''" \
    sbatch.log || fail "render.sh sbatch passed on $(grep VEXALON_RENDER sbatch.log)"
}

# The arguments of sbatch's call $1 (from 1), one a line as sbatch.log holds them.
sbatch_call() {
  awk -v call="$1" 'BEGIN { n = 1 } /^VEXALON_RENDER=/ { n++; getline; next } n == call' sbatch.log
}

# An animation with its video: submit-animation.sh refuses what the jobs would refuse before
# anything is submitted, and submits the array and the video's job after it; make-video.sbatch,
# run as Slurm runs it, writes the very video of one vexalon-render process and removes the
# leftover of a killed job; animation-state.sh -v tells of the video and submits it again,
# after the tasks that are missing frames.
video() {
  quick_keys
  stand_ins
  local status
  refused_submissions submit-animation "no frames:0 f_%d.png a.vxn b.vxn" \
    "one key:3 f_%d.png a.vxn" "a missing key:3 f_%d.png a.vxn missing.vxn" \
    "no tasks:-t 0 3 f_%d.png a.vxn b.vxn" \
    "a video of no format:--video v.avi 3 f_%d.png a.vxn b.vxn" \
    "a rate of 0:--video v.mp4 --fps 0 3 f_%d.png a.vxn b.vxn" \
    "a rate too high:--video v.mp4 --fps 1000.5 3 f_%d.png a.vxn b.vxn" \
    "a rate in words:--video v.mp4 --fps fast 3 f_%d.png a.vxn b.vxn" \
    "a quality too high:--video v.mp4 --quality 101 3 f_%d.png a.vxn b.vxn" \
    "a rate without a video:--fps 30 3 f_%d.png a.vxn b.vxn"
  bash "$FARM/submit-animation.sh" -t 2 -c 3 --video 'my clip.mp4' --fps 29.97 --quality 80 3 \
    'frames/f_%d.png' a.vxn b.vxn -- "${size[@]}" >out.log || fail "an animation: $(cat out.log)"
  [ "$(cat out.log)" = "4712 4712" ] || fail "submit-animation printed $(cat out.log)"
  [ "$(sbatch_call 1)" = "$(quoted --parsable --array=0-1 --cpus-per-task=3 \
    "$FARM/render-animation.sbatch" 3 'frames/f_%d.png' a.vxn b.vxn -- "${size[@]}")" ] ||
    fail "the array was submitted with $(cat sbatch.log)"
  [ "$(sbatch_call 2)" = "$(quoted --parsable \
    --dependency=afterok:4712 --kill-on-invalid-dep=yes "$FARM/make-video.sbatch" 3 \
    'frames/f_%d.png' 'my clip.mp4' -- --fps 29.97 --quality 80)" ] ||
    fail "the video was submitted with $(cat sbatch.log)"

  # The video's job as Slurm starts it, from the folder of the submission.
  mkdir -p run/frames
  "$RENDER" --animate a.vxn b.vxn --frames 3 "${size[@]}" --fps 29.97 -o one.webm \
    --frame-files run/frames/f_%d.png 2>/dev/null
  touch 'run/.my clip.webm.vexalon-tmp-Ab3dE9' 'run/.my clip.webm.vexalon-tmp-short'
  local submitted=$PWD/run
  (cd / && SLURM_SUBMIT_DIR=$submitted SLURM_JOB_ID=4713 bash "$FARM/make-video.sbatch" 3 \
    frames/f_%d.png 'my clip.webm' -- --fps 29.97) >video.log 2>&1 || fail "$(cat video.log)"
  same 'run/my clip.webm' one.webm
  grep -qF "make-video: removed .my clip.webm.vexalon-tmp-Ab3dE9, left by a video job" video.log ||
    fail "the leftover was not removed: $(cat video.log)"
  [ "$(files_in run)" = "$(quoted '.my clip.webm.vexalon-tmp-short' frames/f_0.png \
    frames/f_1.png frames/f_2.png 'my clip.webm')" ] || fail "the video's job left $(files_in run)"
  rm run/frames/f_1.png
  status=0
  (cd run && bash "$FARM/make-video.sbatch" 3 frames/f_%d.png again.mp4) >video.log 2>&1 ||
    status=$?
  [ "$status" -eq 2 ] && grep -qF '1 of the 3 frames are missing: frames/f_1.png' video.log ||
    fail "a missing frame: status $status, $(cat video.log)"

  # animation-state.sh: the frames' tasks again, then the video after them; the video alone
  # once every frame is there.
  : >sbatch.log
  status=0
  (cd run && bash "$FARM/animation-state.sh" -r -v again.mp4 -q 60 3 3 frames/f_%d.png \
    ../a.vxn ../b.vxn) >state.log 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "a missing frame and video: status $status"
  grep -qxF 'animation-state: video again.mp4: missing' state.log &&
    grep -qxF 'animation-state: submitted the video again.mp4 as job 4712, after job 4712' \
      state.log || fail "$(cat state.log)"
  [ "$(sbatch_call 2)" = "$(quoted --parsable --dependency=afterok:4712 \
    --kill-on-invalid-dep=yes "$FARM/make-video.sbatch" 3 frames/f_%d.png again.mp4 -- \
    --quality 60)" ] || fail "sbatch had $(cat sbatch.log)"
  "$RENDER" --animate a.vxn b.vxn --frames 3 "${size[@]}" -o run/frames/f_%d.png 2>/dev/null
  : >sbatch.log
  (cd run && bash "$FARM/animation-state.sh" -r -v again.mp4 3 3 frames/f_%d.png ../a.vxn \
    ../b.vxn) >state.log 2>&1 || true
  grep -qxF 'animation-state: submitted the video again.mp4 as job 4712' state.log ||
    fail "$(cat state.log)"
  [ "$(sbatch_call 1)" = "$(quoted --parsable "$FARM/make-video.sbatch" 3 frames/f_%d.png \
    again.mp4 --)" ] || fail "sbatch had $(cat sbatch.log)"
  status=0
  (cd run && bash "$FARM/animation-state.sh" -v 'my clip.webm' 3 3 frames/f_%d.png ../a.vxn \
    ../b.vxn) >state.log 2>&1 || status=$?
  [ "$status" -eq 0 ] && grep -qxF "animation-state: video my clip.webm: present" state.log ||
    fail "every frame and the video: status $status, $(cat state.log)"

  # A keys folder whose Output is a video: render.sh renders it, or submits its frames (into a
  # folder beside it, the % sign kept) and the video after them.
  mkdir keys
  "$KEYS_FOLDER" keys 3 32x24 '100% zoom.webm' a.vxn b.vxn
  (cd / && sh "$OLDPWD/keys/render.sh" >"$OLDPWD/run.log" 2>&1) || fail "render.sh: $(cat run.log)"
  "$RENDER" --animate a.vxn b.vxn --frames 3 "${size[@]}" -o zoom.webm 2>/dev/null
  same 'keys/100% zoom.webm' zoom.webm
  : >sbatch.log
  (cd keys && FARM=$FARM TASKS=2 CPUS=3 sh render.sh sbatch >../run.log 2>&1) ||
    fail "render.sh sbatch: $(cat run.log)"
  [ "$(sbatch_call 1)" = "$(quoted --parsable --array=0-1 --cpus-per-task=3 \
    "$FARM/render-animation.sbatch" 3 '100%% zoom-frames/f_%04d.png' key_00.vxn key_01.vxn -- \
    --size 32x24)" ] || fail "render.sh sbatch submitted $(cat sbatch.log)"
  [ "$(sbatch_call 2)" = "$(quoted --parsable --dependency=afterok:4712 \
    --kill-on-invalid-dep=yes "$FARM/make-video.sbatch" 3 '100%% zoom-frames/f_%04d.png' \
    '100% zoom.webm' -- --fps 25 --quality 75)" ] || fail "render.sh sbatch submitted $(cat sbatch.log)"
}

"$PART"
echo "$PART: passed"
