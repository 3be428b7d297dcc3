#!/usr/bin/env bash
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
begin_run zoom-e2e zoom-e2e-run "$@"
MATCH_SECONDS=120  # each picture takes seconds at most; this only guards against a hang

# The left-drag from (100, 50) to (300, 200) of the 640 x 480 picture is the rectangle
# 100..300 x 50..200 (200 wide, 200 * 480 / 640 = 150 high). Its box, worked out apart from the
# program (each bound in double, rounded once to a single), and the texts that read back to the
# same singles:
ZOOMED_LINES=$'MinX=-0.91437507\r\nMinY=0.16666673\r\nMaxX=-0.08312503\r\nMaxY=0.79166675\r'

on_failure() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
    say "  open window $window: \"$(xdotool getwindowname "$window" 2>/dev/null)\""
  done
}

# Waits for the screen to show the picture $1; PICTURE_X and PICTURE_Y become its place.
expect_on_screen() {
  local deadline=$((SECONDS + MATCH_SECONDS)) line status
  while :; do
    app_alive || fail "the program ended while waiting for $(basename "$1")"
    timeout 20 "$MATCH" --reference "$1" --save "$SHOT" >"$WORK/match.out" 2>&1
    status=$?
    line=$(cat "$WORK/match.out")
    ((status == 0)) && break
    ((status == 1)) || fail "the screen could not be compared: $line"
    ((SECONDS < deadline)) || fail "the screen did not show $(basename "$1"): $line"
    sleep 0.5
  done
  [[ $line =~ at\ \(([0-9]+),\ ([0-9]+)\) ]] || fail "screen_match did not say where: $line"
  PICTURE_X=${BASH_REMATCH[1]} PICTURE_Y=${BASH_REMATCH[2]}
  say "  $line"
}

# The program's visible window with the caption $1, if there is one.
window_named() {
  xdotool search --all --onlyvisible --pid "$APP_PID" --name "^$1\$" 2>/dev/null | head -n 1
}
gone() { [[ -z $(window_named "$1") ]]; }
dialog_has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$DIALOG" ]]; }
found_dialog() {
  DIALOG=$(window_named "$1")
  [[ -n $DIALOG ]]
}

# System > Save Values into the file $1; returns once the program has written it.
save_values() {
  rm -f "$1"
  type_keys alt+s s
  wait_for 10 found_dialog "Save As" || fail "no \"Save As\" window after Alt+S, S"
  wait_for 5 dialog_has_focus || xdotool windowactivate "$DIALOG" 2>/dev/null
  wait_for 5 dialog_has_focus || fail "the \"Save As\" window does not get the keyboard focus"
  xdotool key ctrl+a || fail "xdotool could not type ctrl+a"
  xdotool type --delay 10 -- "$1" || fail "xdotool could not type $1"
  sleep 0.3
  xdotool key Return
  # A completion list that took the first Return gives the file dialog the second.
  wait_for 4 gone "Save As" || { dialog_has_focus && xdotool key Return; }
  wait_for 10 gone "Save As" || fail "the \"Save As\" window stays open"
  wait_for 10 test -s "$1" || fail "Save Values did not write $1"
  wait_for 5 has_focus || wait_for 5 focus || fail "the main window lost the keyboard focus"
}

# A left-drag from ($1, $2) to ($3, $4) in picture coordinates, through a point between.
left_drag() {
  local x0=$((PICTURE_X + $1)) y0=$((PICTURE_Y + $2)) x1=$((PICTURE_X + $3)) y1=$((PICTURE_Y + $4))
  xdotool mousemove "$x0" "$y0" sleep 0.2 mousedown 1 sleep 0.2 \
    mousemove $(((x0 + x1) / 2)) $(((y0 + y1) / 2)) sleep 0.2 \
    mousemove "$x1" "$y1" sleep 0.2 mouseup 1 || fail "xdotool could not drag"
  sleep 0.3
}

render() {
  "$RENDER" "$@" >>"$WORK/render.log" 2>&1 || fail "vexalon-render $* failed"
}

require
prepare_work

say "rendering the default picture and writing the default values with vexalon-render"
render -o "$WORK/first.png" --save-params "$WORK/first.VXN"

start_x
start_app vexalon.log
sleep 1

say "keyboard: Alt+V, C (Vexalon > Calculate Fractal)"
type_keys alt+v c
expect_on_screen "$WORK/first.png"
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
expect_on_screen "$WORK/zoom1.png"

say "mouse: one wheel notch away from the user at (320, 240)"
xdotool mousemove $((PICTURE_X + 320)) $((PICTURE_Y + 240)) sleep 0.2 click 4 ||
  fail "xdotool could not turn the wheel"
sleep 0.3
save_values "$WORK/zoom2.VXN"
cmp -s "$WORK/zoom2.VXN" "$WORK/zoom1.VXN" && fail "the wheel did not zoom"
render --params "$WORK/zoom2.VXN" -o "$WORK/zoom2.png"

say "mouse: left-drag from (500, 400) up and left to (260, 300)"
left_drag 500 400 260 300
save_values "$WORK/zoom3.VXN"
cmp -s "$WORK/zoom3.VXN" "$WORK/zoom2.VXN" && fail "the second drag did not zoom"
render --params "$WORK/zoom3.VXN" -o "$WORK/zoom3.png"
say "waiting for the screen to show vexalon-render's picture of zoom3.VXN"
expect_on_screen "$WORK/zoom3.png"

say "keyboard: Ctrl+Z, one view back at a time"
for view in zoom2 zoom1 first; do
  type_keys ctrl+z
  expect_on_screen "$WORK/$view.png"
done
save_values "$WORK/undone.VXN"
cmp -s "$WORK/undone.VXN" "$WORK/first.VXN" ||
  fail "after the undos the saved values differ from the defaults: $(diff "$WORK/first.VXN" \
    "$WORK/undone.VXN" | tr '\r\n' '  ')"
say "  the first view is back, bit for bit: undone.VXN equals the default file byte for byte"

say "keyboard: Ctrl+Shift+Z and Ctrl+Y redo"
type_keys ctrl+shift+z
expect_on_screen "$WORK/zoom1.png"
type_keys ctrl+y
expect_on_screen "$WORK/zoom2.png"

say "keyboard: Alt+S, X (System > Exit)"
type_keys alt+s x
expect_exit 10
say "the program exited with status 0"

PASSED=1
say "passed"
