#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test of smooth pictures in the desktop program: the real `vexalon` on a virtual X
# server, driven from the keyboard. It opens a parameter file, chooses PixelSize > Smoothing >
# 2 x 2, calculates, and the screen must show exactly `vexalon-render --supersample 2` of the
# file (and not the plain picture). "Save Picture..." must write the same bytes as vexalon-render,
# as PNG and as BMP. "Load Palette" then recolours the smooth picture from its kept samples: the
# screen shows vexalon-render's smooth picture in the palette's colours. Smoothing Off and a new
# calculation bring the plain picture back.
#
#   tests/e2e/smooth_e2e.sh BUILD_DIR
#
# Needs Xvfb, openbox and xdotool. Exit status 0 when every step passed. On failure the last
# screenshot and the logs stay in BUILD_DIR/smooth-run.
set -uo pipefail

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialogs.sh"
begin_run smooth smooth-run "$@"
MATCH_SECONDS=120  # the picture takes a few seconds; this only guards against a hang

on_failure() { say_open_windows; }

# The screen must not show the picture $1 ($2: when).
expect_not_on_screen() {
  if "$MATCH" --reference "$1" --save "$SHOT" >"$WORK/match.out"; then
    fail "the screen shows $(basename "$1") $2"
  elif [[ $? -ne 1 ]]; then
    fail "the screen could not be compared: $(cat "$WORK/match.out")"
  fi
  say "  not $(basename "$1") $2"
}

require
prepare_work

say "a parameter file and a palette file, and vexalon-render's pictures of them"
write_turned_scene
render --params "$WORK/turned.vxn" -o "$WORK/plain.png"
render --params "$WORK/turned.vxn" --supersample 2 -o "$WORK/smooth.png"
render --params "$WORK/turned.vxn" --supersample 2 -o "$WORK/smooth.bmp"
render --params "$WORK/turned.vxn" --supersample 2 --palette "$WORK/colours.map" \
  -o "$WORK/smooth-colours.png"
[[ $(png_size "$WORK/smooth.png") == "640 480" ]] ||
  fail "vexalon-render's smooth picture is $(png_size "$WORK/smooth.png"), not 640 480"

start_x
cd "$WORK" || fail "cannot enter $WORK"
START_CAPTION="Vexalon - $WORK/turned.vxn" start_app vexalon.log turned.vxn
sleep 1

say "keyboard: Alt+P, S, 2 (PixelSize > Smoothing > 2 x 2)"
type_keys alt+p s 2
expect_not_on_screen "$WORK/smooth.png" "before the calculation"

say "keyboard: Alt+V, C (Vexalon > Calculate Fractal)"
type_keys alt+v c
say "waiting up to ${MATCH_SECONDS} s for the screen to show vexalon-render's smooth picture"
expect_on_screen "$WORK/smooth.png" "$MATCH_SECONDS"
expect_not_on_screen "$WORK/plain.png" "after the smooth calculation"
# The screen can show the finished picture a moment before the calculation has ended and Save
# Picture is available; save_picture waits for the item.
say "keyboard: Alt+S, P (System > Save Picture...), a name without an ending"
save_picture "$WORK/saved"
expect_same_file "$WORK/saved.png" "$WORK/smooth.png"

say "keyboard: Alt+S, P (System > Save Picture...), a name ending in .bmp"
save_picture "$WORK/saved.bmp"
expect_same_file "$WORK/saved.bmp" "$WORK/smooth.bmp"

say "keyboard: Alt+S, O (System > Load Palette): the kept samples in the palette's colours"
use_file_dialog Open "$WORK/colours.map" alt+s o
expect_on_screen "$WORK/smooth-colours.png" 10

say "keyboard: Alt+P, S, O (Smoothing > Off), then Calculate Fractal: the plain picture again"
type_keys alt+p s o
render --params "$WORK/turned.vxn" --palette "$WORK/colours.map" -o "$WORK/plain-colours.png"
type_keys alt+v c
expect_on_screen "$WORK/plain-colours.png" "$MATCH_SECONDS"
sleep 1

exit_through_menu

PASSED=1
say "1 passed, 0 failed"
