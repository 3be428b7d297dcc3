#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test of the drafts of a drag: the real `vexalon` on a virtual X server of
# 1920 x 1080, its image the window's size (ImageSize > Window ()), turned with a middle-button
# drag made with xdotool as a hand makes it, first with Smoothing Off, then with 4 x 4. While
# the mouse moves, and for a while after its release, picture_probe grabs the picture's part of
# the screen again and again: no frame may be blank (one colour, as a cleared picture is), and
# the drafts must change what the screen shows. After the release the full picture grows over
# the last draft and ends as vexalon-render's picture of the saved values, byte for byte on the
# screen. (How many drafts a second a machine reaches is the benchmark's:
# build/bench/vexalon_draft_bench.)
#
#   tests/e2e/drafts_e2e.sh BUILD_DIR
#
# Needs Xvfb, openbox and xdotool. Exit status 0 when every step passed. On failure the last
# screenshot and the logs stay in BUILD_DIR/drafts-run.
set -uo pipefail

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialogs.sh"
begin_run drafts drafts-run "$@"
SCREEN=1920x1080x24
MATCH_SECONDS=120
FRAMES=100
TOOLS=(xdotool)
PROGRAMS=("$PROBE")

on_failure() { say_open_windows; }

# picture_probe's frames of the picture's part of the screen: $1 frames, its line into $2.
watch() { "$PROBE" frames "$1" "$PICTURE_X" "$PICTURE_Y" "$WIDTH" "$HEIGHT" ${SAVE_FRAMES:+"$SAVE_FRAMES/${2##*/}"} >"$2" 2>&1; }

# The probe's verdict in $1 ($2: when): no blank frame, and at least $3 changes.
expect_frames() {
  say "  $2: $(cat "$1")"
  grep -q ' 0 blank' "$1" || fail "a frame on the screen was blank $2: $(cat "$1")"
  [[ $(cat "$1") =~ ([0-9]+)\ changes ]] && ((BASH_REMATCH[1] >= $3)) ||
    fail "the screen changed too little $2: $(cat "$1")"
}

# A middle-button drag from the picture's centre, a step of (6, 2) pixels every 20 ms for as
# long as picture_probe grabs $FRAMES frames of the picture; then the release, and 40 frames
# more while the full picture grows over the last draft. The probe's lines go to $1-drag and
# $1-release.
drag_and_watch() {
  local cx=$((PICTURE_X + WIDTH / 3)) cy=$((PICTURE_Y + HEIGHT / 3)) step=0
  xdotool mousemove "$cx" "$cy" mousedown 2 || fail "xdotool could not press the middle button"
  watch "$FRAMES" "$1-drag" &
  local probe=$!
  while kill -0 "$probe" 2>/dev/null; do
    ((step++ < 150)) && xdotool mousemove $((cx + 6 * step)) $((cy + 2 * step))
    sleep 0.02
  done
  wait "$probe"
  xdotool mouseup 2 || fail "xdotool could not release the middle button"
  watch 40 "$1-release"
  expect_frames "$1-drag" "during the drag" 5
  expect_frames "$1-release" "after the release" 0
}

require
prepare_work
printf '[Vexalon_v1.1]\nStep=60\nFineStep=6\nMaxIterations=12\nRotateY=20.000000\n' \
  >"$WORK/quick.vxn"
start_x
cd "$WORK" || fail "cannot enter $WORK"
START_CAPTION="Vexalon - $WORK/quick.vxn" start_app vexalon.log quick.vxn
sleep 1

say "keyboard: Alt+I, W (ImageSize > Window ()), F5, then Save Picture: the picture's size"
type_keys alt+i w F5
save_picture "$WORK/first.png"
# The file is written after the dialog has gone, which takes longer on a loaded machine.
wait_for 120 test -s "$WORK/first.png" || fail "Save Picture wrote no first.png"
read -r WIDTH HEIGHT < <(png_size "$WORK/first.png")
say "  the picture is $WIDTH x $HEIGHT"
render --params quick.vxn --size "${WIDTH}x$HEIGHT" -o "$WORK/quick.png"
expect_on_screen "$WORK/quick.png" "$MATCH_SECONDS"

say "mouse: a middle-button drag with Smoothing Off, $FRAMES frames grabbed"
drag_and_watch "$WORK/off"
say "  the full picture after the release equals vexalon-render's of the saved values"
sleep 2
save_values "$WORK/turned.VXN"
render --params "$WORK/turned.VXN" --size "${WIDTH}x$HEIGHT" -o "$WORK/turned.png"
expect_on_screen "$WORK/turned.png" "$MATCH_SECONDS"

say "keyboard: Alt+P, S, 4 (Smoothing 4 x 4), F5: the smooth picture, then the same drag"
type_keys alt+p s 4 F5
render --params "$WORK/turned.VXN" --size "${WIDTH}x$HEIGHT" --supersample 4 \
  -o "$WORK/turned-4.png"
expect_on_screen "$WORK/turned-4.png" "$MATCH_SECONDS"
drag_and_watch "$WORK/smooth"

say "keyboard: Esc (the smooth picture after the release stops), then System > Exit"
type_keys Escape
exit_through_menu

PASSED=1
say "passed"
