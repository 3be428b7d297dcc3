#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test of the window for daily use: the real `vexalon` on a virtual X server, driven
# with the keyboard and the mouse as a person would, started twice on one settings folder.
#
# The first start: Ctrl+O opens a parameter file, Ctrl+S saves it again; Esc stops a long
# calculation (the screen stops changing); the Display menu shows the picture at 200 %, every
# pixel a 2 x 2 square (the screen against vexalon-render's picture enlarged), and Ctrl+0 at
# 100 % again; a wheel notch and a middle-drag at 200 % over the same image pixels as at 100 %
# save the very values they save at 100 %; Smoothing 2 x 2 and 200 % are chosen, the window is un-maximised, and the program
# ends. The second start, on the settings it wrote: the window comes back as large as it was,
# System > Recent Files > 1 opens the file saved last, and the picture comes smooth and at 200 %;
# System > Examples > Turned view shows the example as vexalon-render draws it. A third start,
# on a settings file of garbage: a note on standard error, the window maximised with the
# defaults, and the file as it was.
#
#   tests/e2e/daily_e2e.sh BUILD_DIR
#
# Needs Xvfb, openbox and xdotool. Exit status 0 when every step passed. On failure the last
# screenshot and the logs stay in BUILD_DIR/daily-run.
set -uo pipefail

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialogs.sh"
begin_run daily daily-run "$@"
MATCH_SECONDS=120
PROGRAMS=("$PROBE")
SETTINGS=""

on_failure() { say_open_windows; }

screen_changes() { "$PROBE" changes "$1" >/dev/null 2>&1; }

require
prepare_work
SETTINGS=$WORK/config/vexalon/vexalon.ini
printf '[Vexalon_v1.1]\nStep=60\nFineStep=6\nMaxIterations=12\nRotateY=30.000000\n' \
  >"$WORK/quick.vxn"
# Slow enough at 3840 x 2160 (seconds on many cores) for the screen to be seen changing.
printf '[Vexalon_v1.1]\nStep=3000\nFineStep=10\nMaxIterations=40\n' >"$WORK/slow.vxn"
render --params "$WORK/quick.vxn" --size 320x200 -o "$WORK/quick.png"
"$PROBE" enlarged "$WORK/quick.png" "$WORK/quick-200.png" 2 >/dev/null ||
  fail "picture_probe could not enlarge quick.png"
start_x

say "--- the first start, with no settings"
start_app first.log
read -r MAX_WIDTH MAX_HEIGHT <<<"$(window_size)"

say "keyboard: Ctrl+O (Load Values), the quick parameters"
use_file_dialog Open "$WORK/quick.vxn" ctrl+o
wait_for 5 window_caption_is "Vexalon - $WORK/quick.vxn" ||
  fail "Ctrl+O did not load quick.vxn: the caption is \"$(xdotool getwindowname "$WINDOW")\""
say "keyboard: Ctrl+S (Save Values) into saved.vxn"
use_file_dialog "Save As" "$WORK/saved.vxn" ctrl+s
wait_for 10 test -s "$WORK/saved.vxn" || fail "Ctrl+S wrote no saved.vxn"
grep -q '^RotateY=30.000000' "$WORK/saved.vxn" || fail "saved.vxn holds other values"

say "keyboard: Ctrl+O (slow parameters), ImageSize > 3840 * 2160 (the last item), F5, then Esc"
use_file_dialog Open "$WORK/slow.vxn" ctrl+o
wait_for 5 window_caption_is "Vexalon - $WORK/slow.vxn" || fail "Ctrl+O did not load slow.vxn"
type_keys alt+i Up Return F5
sleep 0.3
screen_changes 1000 || fail "the screen does not change while the 3840 x 2160 picture is calculated"
type_keys Escape
screen_changes 1500 && fail "the screen still changes after Esc"
say "  the screen stays still after Esc"
say "keyboard: Ctrl+O, the quick parameters again"
use_file_dialog Open "$WORK/quick.vxn" ctrl+o
wait_for 5 window_caption_is "Vexalon - $WORK/quick.vxn" || fail "Ctrl+O did not load quick.vxn again"

say "keyboard: ImageSize > 320 * 200, F5, then Display > 200 % and Ctrl+0"
type_keys alt+i 3 F5
expect_on_screen "$WORK/quick.png" "$MATCH_SECONDS"
type_keys alt+d 0
expect_on_screen "$WORK/quick-200.png" 10
type_keys ctrl+0
expect_on_screen "$WORK/quick.png" 10

# The gestures at 200 % over the same image pixels as at 100 % save the same values: a wheel
# notch at pixel (100, 60), then a middle-drag from pixel (50, 50) by (40, 20) pixels.
wheel_at() { xdotool mousemove $((PICTURE_X + $1)) $((PICTURE_Y + $2)) sleep 0.2 click 4; }
turn_from() {
  xdotool mousemove $((PICTURE_X + $1)) $((PICTURE_Y + $2)) mousedown 2 sleep 0.2 \
    mousemove $((PICTURE_X + $1 + $3)) $((PICTURE_Y + $2 + $4)) sleep 0.2 mouseup 2
}
say "mouse at 100 %: a wheel notch and a middle-drag, each saved"
wheel_at 100 60
sleep 1
save_values "$WORK/wheel-100.vxn"
render --params "$WORK/wheel-100.vxn" --size 320x200 -o "$WORK/wheel.png"
expect_on_screen "$WORK/wheel.png" "$MATCH_SECONDS"
turn_from 50 50 40 20
sleep 1
save_values "$WORK/turn-100.vxn"
say "keyboard: Ctrl+Z twice, Display > 200 %; the same gestures at twice the screen pixels"
type_keys ctrl+z ctrl+z alt+d 0
expect_on_screen "$WORK/quick-200.png" "$MATCH_SECONDS"
wheel_at 200 120
sleep 1
save_values "$WORK/wheel-200.vxn"
cmp -s "$WORK/wheel-100.vxn" "$WORK/wheel-200.vxn" ||
  fail "the wheel at 200 % saved other values than at 100 %"
"$PROBE" enlarged "$WORK/wheel.png" "$WORK/wheel-200.png" 2 >/dev/null ||
  fail "picture_probe could not enlarge wheel.png"
expect_on_screen "$WORK/wheel-200.png" "$MATCH_SECONDS"
turn_from 100 100 80 40
sleep 1
save_values "$WORK/turn-200.vxn"
cmp -s "$WORK/turn-100.vxn" "$WORK/turn-200.vxn" ||
  fail "the turn at 200 % saved other values than at 100 %"
say "  the values saved at 200 % are those of 100 %, byte for byte"
type_keys ctrl+z ctrl+z ctrl+0
expect_on_screen "$WORK/quick.png" "$MATCH_SECONDS"

say "keyboard: Smoothing 2 x 2 and Display > 200 %, kept for the next start"
type_keys alt+p s 2 alt+d 0
say "mouse: the window un-maximised"
unmaximise
xdotool windowsize "$WINDOW" 900 720 windowmove "$WINDOW" 60 40
sleep 1
read -r WIDTH HEIGHT <<<"$(window_size)"
say "  the window is $WIDTH x $HEIGHT"
exit_through_menu
[[ -s $SETTINGS ]] || fail "no settings were written into $SETTINGS"
grep -qx 'Smoothing=2' "$SETTINGS" || fail "the settings hold no Smoothing=2: $(cat "$SETTINGS")"
grep -qx 'DisplayScale=200' "$SETTINGS" || fail "the settings hold no DisplayScale=200"

say "--- the second start, on those settings"
start_app second.log
size_is "$WIDTH" "$HEIGHT" || fail "the window came back as $(window_size), not $WIDTH $HEIGHT"
say "  the window is as large as it was: $WIDTH x $HEIGHT"
say "keyboard: Alt+S, F, 1 (System > Recent Files > 1: the file saved last)"
type_keys alt+s f 1
wait_for 5 window_caption_is "Vexalon - $WORK/turn-200.vxn" ||
  fail "Recent Files > 1 did not open turn-200.vxn: \"$(xdotool getwindowname "$WINDOW")\""
render --params "$WORK/turn-200.vxn" --size 320x200 --supersample 2 -o "$WORK/smooth.png"
"$PROBE" enlarged "$WORK/smooth.png" "$WORK/smooth-200.png" 2 >/dev/null ||
  fail "picture_probe could not enlarge smooth.png"
say "keyboard: ImageSize > 320 * 200, F5: smooth, at 200 %"
type_keys alt+i 3 F5
expect_on_screen "$WORK/smooth-200.png" "$MATCH_SECONDS"
say "keyboard: Ctrl+0, ImageSize > 640 * 480, System > Examples > Turned view"
type_keys ctrl+0 alt+i Down Down Down Down Return
EXAMPLES=$BUILD/share/vexalon/examples
render --params "$EXAMPLES/turned.vxn" --supersample 2 -o "$WORK/example.png"
type_keys alt+s e t
wait_for 5 window_caption_is "Vexalon - $EXAMPLES/turned.vxn" ||
  fail "the example was not loaded: \"$(xdotool getwindowname "$WINDOW")\""
expect_on_screen "$WORK/example.png" "$MATCH_SECONDS"
grep -q 'settings' "$WORK/second.log" && fail "the second start said: $(cat "$WORK/second.log")"
exit_through_menu

say "--- the third start, on a settings file of garbage"
head -c 3000 /dev/urandom >"$SETTINGS"
cp "$SETTINGS" "$WORK/garbage"
start_app third.log
wait_for 5 size_is "$MAX_WIDTH" "$MAX_HEIGHT" ||
  fail "the window opened as $(window_size), not maximised ($MAX_WIDTH $MAX_HEIGHT)"
grep -q "The settings file $SETTINGS cannot be read" "$WORK/third.log" ||
  fail "no note on the settings: $(cat "$WORK/third.log")"
say "  $(cat "$WORK/third.log")"
exit_through_menu
cmp -s "$SETTINGS" "$WORK/garbage" || fail "the settings file of garbage was changed"

PASSED=1
say "passed"
