#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test of turning by hand: the real `vexalon` on a virtual X server, driven with
# xdotool as a person would. F5 calculates the default picture; a middle-button drag, a
# Shift+left-button drag, the arrow keys Right and Down, Ctrl+wheel and Ctrl+Shift+wheel turn the
# object and move its fourth coordinate; "Save Values" must then hold exactly the angles and the
# fourth coordinate that tests/reference/turning.py works out from the matrix formula, and the
# screen must show what vexalon-render makes of the saved file. Ctrl+Z, once per drag, key and
# notch, steps back to the first picture; the un-maximised window fits the screen; System > Exit
# ends the program at once.
#
#   tests/e2e/turning_e2e.sh BUILD_DIR
#
# Needs Xvfb, openbox, xdotool and python3. Exit status 0 when every step passed. On failure
# the last screenshot and the logs stay in BUILD_DIR/turning-e2e-run.
set -uo pipefail

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialogs.sh"
begin_run turning-e2e turning-e2e-run "$@"
REFERENCE=$(cd "$(dirname "$0")/../reference" && pwd)/turning.py
MATCH_SECONDS=120  # each picture takes seconds at most; this only guards against a hang
TOOLS=(python3)

on_failure() { say_open_windows; }

# $1 wheel notches (4 up, 5 down) with the keys $2 held, over the picture's centre.
wheel() {
  local button=$1 keys=$2 count=$3
  xdotool mousemove $((PICTURE_X + 320)) $((PICTURE_Y + 240)) sleep 0.2 keydown "$keys" \
    click --repeat "$count" --delay 300 "$button" keyup "$keys" || fail "xdotool could not wheel"
  sleep 0.5
}

require
prepare_work

start_after_default_render

say "keyboard: F5 (Calculate Fractal)"
type_keys F5
expect_on_screen "$WORK/first.png" "$MATCH_SECONDS"
say "the first view is on the screen at ($PICTURE_X, $PICTURE_Y)"

STEPS=(drag:640:480:160:60)
say "mouse: middle-button drag from (200, 200) by (160, 60)"
drag 2 "" 200 200 160 60
STEPS+=(drag:640:480:-80:-100)
say "mouse: Shift+left-button drag from (400, 300) by (-80, -100)"
drag 1 shift 400 300 -80 -100
STEPS+=(right down)
say "keyboard: Right, Down"
type_keys Right Down
STEPS+=(wheel:2 fine:-1)
say "mouse: Ctrl+wheel two notches up, Ctrl+Shift+wheel one notch down"
wheel 4 ctrl 2
wheel 5 ctrl+shift 1
UNDO_STEPS=7  # two drags, two keys, three notches

say "System > Save Values: turned.VXN"
save_values "$WORK/turned.VXN"
python3 "$REFERENCE" "${STEPS[@]}" >"$WORK/expected.lines" || fail "turning.py failed"
grep -E '^(RotateX|RotateY|RotateZ|4th-Dimension)=' "$WORK/turned.VXN" | tr -d '\r' \
  >"$WORK/turned.lines"
if ! diff "$WORK/expected.lines" "$WORK/turned.lines" >"$WORK/turned.diff"; then
  fail "the saved angles are not those of the matrix formula: $(tr '\n' ' ' <"$WORK/turned.diff")"
fi
say "  saved as worked out apart from the program: $(tr '\n' ' ' <"$WORK/turned.lines")"
pattern='^(RotateX|RotateY|RotateZ|4th-Dimension)='
cmp -s <(grep -v -E "$pattern" "$WORK/turned.VXN") <(grep -v -E "$pattern" "$WORK/first.VXN") ||
  fail "turning changed more than the angles and the fourth coordinate"
say "  every other value is the default (the light has not moved)"

render --params "$WORK/turned.VXN" -o "$WORK/turned.png"
say "waiting for the screen to show vexalon-render's picture of turned.VXN"
expect_on_screen "$WORK/turned.png" "$MATCH_SECONDS"
cp "$SHOT" "$WORK/turned-screen.png"

say "keyboard: Ctrl+Z $UNDO_STEPS times: one step per drag, key and notch"
for ((n = 0; n < UNDO_STEPS; n++)); do type_keys ctrl+z; done
expect_on_screen "$WORK/first.png" "$MATCH_SECONDS"
save_values "$WORK/undone.VXN"
cmp -s "$WORK/undone.VXN" "$WORK/first.VXN" || fail "after the undos the values are not the defaults"
say "  the first view is back, bit for bit"

say "un-maximising (double click on the title bar): the window must fit the screen"
read -r MAX_WIDTH MAX_HEIGHT <<<"$(window_size)"
unmaximise
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$WINDOW" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
read -r SCREEN_WIDTH SCREEN_HEIGHT <<<"$(tr x ' ' <<<"${SCREEN%x*}")"
((X >= 0 && Y > 0 && X + WIDTH <= SCREEN_WIDTH && Y + HEIGHT <= SCREEN_HEIGHT)) ||
  fail "the un-maximised window ${WIDTH} x ${HEIGHT} at ($X, $Y) does not fit the screen"
say "  ${WIDTH} x ${HEIGHT} at ($X, $Y), inside the ${SCREEN_WIDTH} x ${SCREEN_HEIGHT} screen"

say "keyboard: Alt+S, X (System > Exit)"
wait_for 5 focus || fail "the window lost the keyboard focus"
type_keys alt+s
started=$(date +%s.%N)
xdotool key x || fail "xdotool could not type x"
expect_exit 10
say "the program exited with status 0, $(awk -v a="$started" -v b="$(date +%s.%N)" \
  'BEGIN { printf "%.2f", b - a }') s after the x of Exit (measured in steps of 0.2 s)"

PASSED=1
say "passed"
