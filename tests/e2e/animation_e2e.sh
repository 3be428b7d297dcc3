#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test of animations from the window: the real `vexalon` on a virtual X server,
# driven with xdotool as a person would. It calculates the default picture and adds it as a
# keyframe (Ctrl+K), zooms in with the wheel and adds the second keyframe, opens Vexalon >
# Animation..., types 5 into "&Frames:" and a frame pattern into "&Output:" (reached by their
# mnemonics), and renders with "&Render". Every frame must equal, byte for byte, the frame that
# `vexalon-render --animate` writes from the same two views (saved with System > Save Values).
# Then "Save &Keys..." writes the keys with render.sh, which renders the same frames again beside
# itself, and with --where-the-window-writes where the dialog wrote them. Last, an Output that is
# a video, at 30 frames a second ("Frame r&ate:"): the very video vexalon-render writes.
#
#   tests/e2e/animation_e2e.sh BUILD_DIR
#
# Needs Xvfb, openbox and xdotool. Exit status 0 when every step passed. On failure the last
# screenshot and the logs stay in BUILD_DIR/animation-e2e-run.
set -uo pipefail

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialogs.sh"
begin_run animation-e2e animation-e2e-run "$@"
MATCH_SECONDS=120  # each picture takes seconds at most; this only guards against a hang
FRAMES=5

# The screen into SHOT (screen_match saves what it grabbed, whatever it finds).
grab_screen() { "$MATCH" --reference "$WORK/first.png" --save "$SHOT" >/dev/null 2>&1; }

on_failure() {
  say_open_windows
  grab_screen
}

# The frames of folder $1 are those of folder $2: the same names, byte for byte.
same_frames() {
  local names
  names=$(cd "$1" && ls -A)
  [[ $names == "$(cd "$2" && ls -A)" ]] ||
    fail "$1 holds $(echo $names), $2 holds $(cd "$2" && echo $(ls -A))"
  [[ $(wc -w <<<"$names") -eq $FRAMES ]] || fail "$1 holds $(echo $names), not $FRAMES frames"
  local name
  for name in $names; do
    cmp -s "$1/$name" "$2/$name" || fail "$1/$name and $2/$name differ"
  done
}

all_frames_written() { [[ -f $1/f_0$((FRAMES - 1)).png ]]; }

require
prepare_work
mkdir -p "$WORK/tool" "$WORK/keys"

start_x
start_app vexalon.log
sleep 1

say "rendering the default picture with vexalon-render"
render -o "$WORK/first.png"
say "keyboard: Alt+V, C (Vexalon > Calculate Fractal)"
type_keys alt+v c
expect_on_screen "$WORK/first.png" "$MATCH_SECONDS"
say "keyboard: Ctrl+K (the first keyframe), then System > Save Values: first.VXN"
type_keys ctrl+k
save_values "$WORK/first.VXN"

say "mouse: one wheel notch away from the user at (320, 240): a zoom"
wheel_zoom_and_save "$WORK/zoom.VXN" "$WORK/first.VXN"
say "keyboard: Ctrl+K (the second keyframe)"
type_keys ctrl+k

say "keyboard: Alt+V, A (Vexalon > Animation...)"
open_dialog Animation alt+v a
say "keyboard: Alt+F, $FRAMES (Frames); Alt+O, the pattern (Output)"
type_keys alt+f
type_text "$FRAMES"
type_keys alt+o
type_text "$WORK/mine/f_%02d.png"
sleep 0.3
say "keyboard: Alt+R (Render)"
type_keys alt+r
wait_for 120 all_frames_written "$WORK/mine" || fail "the dialog did not write $FRAMES frames"
sleep 1  # the dialog's last report, for the screenshot
grab_screen
[[ -n ${KEEP_SCREENSHOT:-} ]] && cp "$SHOT" "$KEEP_SCREENSHOT"  # to look at the dialog
say "the dialog wrote $(cd "$WORK/mine" && echo $(ls -A))"

say "vexalon-render --animate first.VXN zoom.VXN --frames $FRAMES --size 640x480"
render --animate "$WORK/first.VXN" "$WORK/zoom.VXN" --frames "$FRAMES" --size 640x480 \
  -o "$WORK/tool/f_%02d.png"
same_frames "$WORK/mine" "$WORK/tool"
say "  every frame equals vexalon-render's, byte for byte"

say "keyboard: Alt+K (Save Keys...) into keys/"
use_file_dialog "Save Keys into the folder" "$WORK/keys" alt+k
focus_dialog Animation
wait_for 10 test -s "$WORK/keys/render.sh" || fail "Save Keys wrote no render.sh"
for key in key_00 key_01; do
  [[ -s $WORK/keys/$key.vxn ]] || fail "Save Keys wrote no $key.vxn"
done
say "running keys/render.sh: the frames beside it, under their names"
rm -rf "$WORK/mine-again" && mv "$WORK/mine" "$WORK/mine-again"
VEXALON_RENDER=$RENDER sh "$WORK/keys/render.sh" 2>"$WORK/script.log" ||
  fail "render.sh failed: $(tail -n 3 "$WORK/script.log")"
[[ $(head -n 1 "$WORK/script.log") == "render.sh: rendering $FRAMES frames as $WORK/keys/f_%02d.png" ]] ||
  fail "render.sh said: $(head -n 1 "$WORK/script.log")"
[[ ! -e $WORK/mine ]] || fail "render.sh wrote into the window's folder mine/"
mkdir "$WORK/beside" && mv "$WORK"/keys/f_*.png "$WORK/beside/"
same_frames "$WORK/beside" "$WORK/tool"
say "  render.sh wrote the same frames into keys/"
say "running keys/render.sh --where-the-window-writes: the frames where the dialog wrote them"
VEXALON_RENDER=$RENDER sh "$WORK/keys/render.sh" --where-the-window-writes 2>"$WORK/script.log" ||
  fail "render.sh failed: $(tail -n 3 "$WORK/script.log")"
same_frames "$WORK/mine" "$WORK/tool"
say "  render.sh wrote the same frames into mine/"

say "keyboard: Alt+O, a video (Output); Alt+A, 30 (Frame rate); Alt+R (Render)"
focus_dialog Animation
type_keys alt+o
type_text "$WORK/mine.mp4"
type_keys alt+a
type_text 30
sleep 0.3
type_keys alt+r
wait_for 120 test -s "$WORK/mine.mp4" || fail "the dialog wrote no video"
sleep 1  # the dialog's last report, for the screenshot
grab_screen
[[ -n ${KEEP_VIDEO_SCREENSHOT:-} ]] && cp "$SHOT" "$KEEP_VIDEO_SCREENSHOT"
render --animate "$WORK/first.VXN" "$WORK/zoom.VXN" --frames "$FRAMES" --size 640x480 \
  --fps 30 -o "$WORK/tool.mp4"
cmp -s "$WORK/mine.mp4" "$WORK/tool.mp4" || fail "the dialog's video differs from vexalon-render's"
[[ -z $(find "$WORK" -maxdepth 1 -name '.mine.mp4.vexalon-tmp-*') ]] ||
  fail "the video's temporary file stayed"
say "  the dialog's video equals vexalon-render's, byte for byte"

say "keyboard: Escape (the dialog closes)"
type_keys Escape
expect_closed Animation
exit_through_menu

PASSED=1
say "passed"
