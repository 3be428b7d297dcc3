#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test of the desktop program, used as a person would use it: the real `vexalon` on a
# virtual X server, driven from the keyboard. It calculates the default picture through the menu,
# waits until the screen shows exactly what vexalon-render makes of the same picture, checks the
# caption and leaves through the menu.
#
#   tests/e2e/desktop_e2e.sh BUILD_DIR
#
# Needs Xvfb, openbox (the program opens maximised, and only a window manager maximises) and
# xdotool. Exit status 0 when every step passed. On failure the last screenshot and the logs stay
# in BUILD_DIR/e2e-run.
set -uo pipefail

source "$(dirname "$0")/lib.sh"
begin_run e2e e2e-run "$@"
MATCH_SECONDS=120  # the picture takes a few seconds; this only guards against a hang

require
prepare_work

say "rendering the reference picture with vexalon-render"
"$RENDER" -o "$WORK/reference.png" >"$WORK/render.log" 2>&1 || fail "vexalon-render failed"

start_x
start_app vexalon.log
# Let the maximised window settle and draw its cleared image.
sleep 1

# Before any calculation the window shows a cleared image, never the picture.
expect_not_yet_on_screen "$WORK/reference.png"

say "keyboard: Alt+V, C (Vexalon > Calculate Fractal)"
type_keys alt+v c

say "waiting up to ${MATCH_SECONDS} s for the screen to match the reference"
deadline=$((SECONDS + MATCH_SECONDS))
started=$SECONDS last_line="" last_report=0
while :; do
  app_alive || fail "the program ended during the calculation"
  "$MATCH" --reference "$WORK/reference.png" --save "$SHOT" >"$WORK/match.out"
  status=$?
  ((status == 0)) && break
  ((status == 1)) || fail "the screen could not be compared: $(cat "$WORK/match.out")"
  line=$(cat "$WORK/match.out")
  # A line when the state changes, and now and then while it does not.
  if [[ $line != "$last_line" ]] || ((SECONDS - last_report >= 15)); then
    say "  after $((SECONDS - started)) s: $line"
    last_line=$line last_report=$SECONDS
  fi
  ((SECONDS < deadline)) || fail "the screen did not match within ${MATCH_SECONDS} s; last: $line"
  sleep 0.5
done
say "$(cat "$WORK/match.out")"

NAME=$(xdotool getwindowname "$WINDOW")
[[ $NAME == "$CAPTION" ]] || fail "after the calculation the caption is \"$NAME\", not \"$CAPTION\""
say "caption still \"$NAME\""

exit_through_menu

PASSED=1
say "1 passed, 0 failed"
