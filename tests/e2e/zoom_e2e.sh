#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test of the mouse navigation: the real `vexalon` on a virtual X server, driven with
# xdotool as a person would. It calculates the default picture, zooms into it with a left-drag,
# saves the values and checks the numbers in the file, and waits until the screen shows exactly
# what vexalon-render makes of that file. Two more zooms (the wheel, another drag) follow; then
# Ctrl+Z, three times, must step back through the views to the first one, bit for bit: on the
# screen, and in the file that "Save Values" writes. Ctrl+Shift+Z and Ctrl+Y then redo.
#
#   tests/e2e/zoom_e2e.sh BUILD_DIR
#
# Needs Xvfb, openbox and xdotool. Exit status 0 when every step passed. On failure the last
# screenshot and the logs stay in BUILD_DIR/zoom-e2e-run.
set -uo pipefail

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialogs.sh"
begin_run zoom-e2e zoom-e2e-run "$@"
MATCH_SECONDS=120  # each picture takes seconds at most; this only guards against a hang

# The left-drag from (100, 50) to (300, 200) of the 640 x 480 picture is the rectangle
# 100..300 x 50..200 (200 wide, 200 * 480 / 640 = 150 high). Its box, worked out apart from the
# program (each bound in double, rounded once to a single), and the texts that read back to the
# same singles:
ZOOMED_LINES=$'MinX=-0.91437507\r\nMinY=0.16666673\r\nMaxX=-0.08312503\r\nMaxY=0.79166675\r'

on_failure() { say_open_windows; }

# A left-drag from ($1, $2) to ($3, $4) in picture coordinates, through a point between.
left_drag() {
  local x0=$((PICTURE_X + $1)) y0=$((PICTURE_Y + $2)) x1=$((PICTURE_X + $3)) y1=$((PICTURE_Y + $4))
  xdotool mousemove "$x0" "$y0" sleep 0.2 mousedown 1 sleep 0.2 \
    mousemove $(((x0 + x1) / 2)) $(((y0 + y1) / 2)) sleep 0.2 \
    mousemove "$x1" "$y1" sleep 0.2 mouseup 1 || fail "xdotool could not drag"
  sleep 0.3
}

require
prepare_work

start_after_default_render

say "keyboard: Alt+V, C (Vexalon > Calculate Fractal)"
type_keys alt+v c
expect_on_screen "$WORK/first.png" "$MATCH_SECONDS"
say "the first view is on the screen at ($PICTURE_X, $PICTURE_Y)"

say "mouse: left-drag from (100, 50) to (300, 200) of the picture"
left_drag 100 50 300 200
say "System > Save Values: zoom1.VXN"
save_values "$WORK/zoom1.VXN"
# The keys stand in file order: MinX, MinY, MinZ, MaxX, MaxY, MaxZ, ...
grep -E '^(MinX|MinY|MaxX|MaxY)=' "$WORK/zoom1.VXN" | tr -d '\r' >"$WORK/zoom1.bounds"
if ! diff <(tr -d '\r' <<<"$ZOOMED_LINES") "$WORK/zoom1.bounds" >"$WORK/zoom1.diff"; then
  fail "the saved box is not the expected one: $(tr '\n' ' ' <"$WORK/zoom1.diff")"
fi
say "  the saved box: $(tr '\n' ' ' <"$WORK/zoom1.bounds")"
grep -v -E '^(MinX|MinY|MaxX|MaxY)=' "$WORK/zoom1.VXN" >"$WORK/zoom1.rest"
grep -v -E '^(MinX|MinY|MaxX|MaxY)=' "$WORK/first.VXN" >"$WORK/first.rest"
cmp -s "$WORK/zoom1.rest" "$WORK/first.rest" || fail "the zoom changed more than the box"
say "  every other value is the default"

render --params "$WORK/zoom1.VXN" -o "$WORK/zoom1.png"
say "waiting for the screen to show vexalon-render's picture of zoom1.VXN"
expect_on_screen "$WORK/zoom1.png" "$MATCH_SECONDS"

say "mouse: one wheel notch away from the user at (320, 240)"
wheel_zoom_and_save "$WORK/zoom2.VXN" "$WORK/zoom1.VXN"
render --params "$WORK/zoom2.VXN" -o "$WORK/zoom2.png"

say "mouse: left-drag from (500, 400) up and left to (260, 300)"
left_drag 500 400 260 300
save_values "$WORK/zoom3.VXN"
cmp -s "$WORK/zoom3.VXN" "$WORK/zoom2.VXN" && fail "the second drag did not zoom"
render --params "$WORK/zoom3.VXN" -o "$WORK/zoom3.png"
say "waiting for the screen to show vexalon-render's picture of zoom3.VXN"
expect_on_screen "$WORK/zoom3.png" "$MATCH_SECONDS"

say "keyboard: Ctrl+Z, one view back at a time"
for view in zoom2 zoom1 first; do
  type_keys ctrl+z
  expect_on_screen "$WORK/$view.png" "$MATCH_SECONDS"
done
save_values "$WORK/undone.VXN"
cmp -s "$WORK/undone.VXN" "$WORK/first.VXN" ||
  fail "after the undos the saved values differ from the defaults: $(diff "$WORK/first.VXN" \
    "$WORK/undone.VXN" | tr '\r\n' '  ')"
say "  the first view is back, bit for bit: undone.VXN equals the default file byte for byte"

say "keyboard: Ctrl+Shift+Z and Ctrl+Y redo"
type_keys ctrl+shift+z
expect_on_screen "$WORK/zoom1.png" "$MATCH_SECONDS"
type_keys ctrl+y
expect_on_screen "$WORK/zoom2.png" "$MATCH_SECONDS"

exit_through_menu

PASSED=1
say "passed"
