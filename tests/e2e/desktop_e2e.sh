#!/usr/bin/env bash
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

if [[ $# -ne 1 || ! -d $1 ]]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
VEXALON=$BUILD/shell/vexalon
RENDER=$BUILD/tools/vexalon-render
MATCH=$BUILD/tests/e2e/screen_match
CAPTION="Vexalon v1.2b"
MATCH_SECONDS=120  # the picture takes a few seconds; this only guards against a hang
SCREEN=1280x1024x24

WORK=$BUILD/e2e-run
SHOT=$WORK/last-screenshot.png
XVFB_PID="" WM_PID="" APP_PID="" PASSED=0

say() { echo "e2e: $*"; }

fail() {
  say "FAILED: $*"
  exit 1
}

cleanup() {
  local pid
  for pid in "$APP_PID" "$WM_PID" "$XVFB_PID"; do
    [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  if [[ $PASSED == 1 ]]; then
    rm -rf "$WORK"
  else
    [[ -f $SHOT ]] && say "last screenshot: $SHOT"
    say "logs: $WORK/*.log"
  fi
}
trap cleanup EXIT
trap 'say "interrupted"; exit 1' INT TERM HUP

for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (see tools/debian-packages.txt)"
done
for program in "$VEXALON" "$RENDER" "$MATCH"; do
  [[ -x $program ]] || fail "$program has not been built"
done

rm -rf "$WORK"
mkdir -p "$WORK/runtime" "$WORK/config" "$WORK/cache"
chmod 700 "$WORK/runtime"
# The programs' settings and caches stay inside the run's folder.
export XDG_RUNTIME_DIR=$WORK/runtime XDG_CONFIG_HOME=$WORK/config XDG_CACHE_HOME=$WORK/cache
export QT_QPA_PLATFORM=xcb
# One image pixel per screen pixel, whatever the calling environment asks of Qt.
unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

say "rendering the reference picture with vexalon-render"
"$RENDER" -o "$WORK/reference.png" >"$WORK/render.log" 2>&1 || fail "vexalon-render failed"

say "starting Xvfb ($SCREEN)"
# Xvfb picks a free display itself and writes its number to descriptor 3.
Xvfb -displayfd 3 -screen 0 "$SCREEN" -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
wait_for 15 grep -q '[0-9]' "$WORK/display" || fail "Xvfb did not start"
DISPLAY=":$(tr -dc '0-9' <"$WORK/display")"
export DISPLAY
say "X display $DISPLAY"

say "starting the window manager"
openbox --sm-disable --startup "touch $WORK/wm-ready" >"$WORK/openbox.log" 2>&1 &
WM_PID=$!
wait_for 15 test -e "$WORK/wm-ready" || fail "openbox did not start"

say "starting $VEXALON"
"$VEXALON" >"$WORK/vexalon.log" 2>&1 &
APP_PID=$!

find_window() {
  WINDOW=$(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | head -n 1)
  [[ -n $WINDOW ]]
}
wait_for 20 find_window || fail "no window of the program appeared"
NAME=$(xdotool getwindowname "$WINDOW")
[[ $NAME == "$CAPTION" ]] || fail "the window's caption is \"$NAME\", not \"$CAPTION\""
say "window $WINDOW, caption \"$NAME\""

# Keys go to the window with the keyboard focus, as a user's typing does; the pause lets the
# menu open before its item's key comes.
type_keys() {
  local key
  for key in "$@"; do
    xdotool key "$key" || fail "xdotool could not type $key"
    sleep 0.5
  done
}
has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$WINDOW" ]]; }
focus() {
  xdotool windowactivate "$WINDOW" 2>/dev/null
  xdotool windowfocus "$WINDOW" 2>/dev/null
  has_focus
}
wait_for 10 focus || fail "the window does not get the keyboard focus"
# Let the maximised window settle and draw its cleared image.
sleep 1

# Before any calculation the window shows a cleared image, never the picture: this also shows
# that the comparison can fail.
if "$MATCH" --reference "$WORK/reference.png" --save "$SHOT" >"$WORK/match.out"; then
  fail "the picture is on the screen before it was calculated"
elif [[ $? -ne 1 ]]; then
  fail "the screen could not be compared: $(cat "$WORK/match.out")"
fi
say "before the calculation: $(cat "$WORK/match.out")"

say "keyboard: Alt+V, C (Vexalon > Calculate Fractal)"
type_keys alt+v c

say "waiting up to ${MATCH_SECONDS} s for the screen to match the reference"
deadline=$((SECONDS + MATCH_SECONDS))
started=$SECONDS last_line="" last_report=0
while :; do
  kill -0 "$APP_PID" 2>/dev/null || fail "the program ended during the calculation"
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

say "keyboard: Alt+S, X (System > Exit)"
wait_for 5 focus || fail "the window lost the keyboard focus"
type_keys alt+s x
app_ended() { ! kill -0 "$APP_PID" 2>/dev/null; }
wait_for 10 app_ended || fail "the program is still running 10 s after Exit"
wait "$APP_PID"
status=$?
APP_PID=""
((status == 0)) || fail "the program exited with status $status"
say "the program exited with status 0"

PASSED=1
say "1 passed, 0 failed"
