# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Shared pieces of the desktop scripts (desktop_e2e.sh, desktop_stress.sh and the others): a
# virtual X server with a window manager, the real program on it, keyboard input, the screen
# compared with a picture, and cleaning up afterwards. The dialogs' helpers are in dialogs.sh.
#
# The sourcing script first calls `begin_run PREFIX FOLDER "$@"` with its command line (the build
# folder); that sets
#   PREFIX the word that starts every line it prints ("e2e")
#   BUILD  the build folder, absolute
#   WORK   BUILD/FOLDER, the script's own folder for files and logs; removed when the run passed
# and calls `cleanup` on exit. The script sets PASSED=1 when every step passed; a script with an
# EXIT trap of its own calls `cleanup` from it.

CAPTION="Vexalon v1.2b"
SCREEN=1280x1024x24
KEY_PAUSE=${KEY_PAUSE:-0.5}  # after each key, so that a menu opens before its item's key comes

XVFB_PID="" WM_PID="" APP_PID="" APP_LOG="" WINDOW="" PASSED=0

# The command line is the build folder alone; the built programs' paths follow from it.
begin_run() {
  if [[ $# -ne 3 || ! -d $3 ]]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
  fi
  PREFIX=$1
  BUILD=$(cd "$3" && pwd)
  WORK=$BUILD/$2
  SHOT=$WORK/last-screenshot.png
  VEXALON=$BUILD/desktop/vexalon
  RENDER=$BUILD/cli/vexalon-render
  MATCH=$BUILD/tests/e2e/screen_match
  # shellcheck disable=SC2034 # for the scripts that compare pictures or grab the screen
  PROBE=$BUILD/tests/e2e/picture_probe
  trap cleanup EXIT
  trap 'say "interrupted"; exit 1' INT TERM HUP
}

say() { echo "$PREFIX: $*"; }

# The program's own output tells why it ended; shown when it is no longer running.
show_app_log() {
  [[ -n $APP_PID ]] && kill -0 "$APP_PID" 2>/dev/null && return
  if [[ -n $APP_PID ]]; then
    wait "$APP_PID"
    local status=$?
    APP_PID=""
    if ((status > 128)); then
      say "the program is no longer running: it was killed by signal $((status - 128))"
    else
      say "the program is no longer running: it exited with status $status"
    fi
  fi
  [[ -s $APP_LOG ]] || return
  say "the program's output ($APP_LOG):"
  tail -n 40 "$APP_LOG" | sed "s/^/$PREFIX:   /"
}

# A script may define on_failure to record more (a screenshot, the open windows).
fail() {
  say "FAILED: $*"
  declare -F on_failure >/dev/null && on_failure
  show_app_log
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
    [[ -f ${SHOT:-} ]] && say "last screenshot: $SHOT"
    say "logs: $WORK/*.log"
  fi
}

# Fails unless the commands are installed and the programs built; a script adds its own to
# TOOLS and PROGRAMS.
TOOLS=() PROGRAMS=()
require() {
  local tool program
  for tool in Xvfb openbox xdotool "${TOOLS[@]}"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (see packaging/debian-packages.txt)"
  done
  for program in "$VEXALON" "$RENDER" "$MATCH" "${PROGRAMS[@]}"; do
    [[ -x $program ]] || fail "$program has not been built"
  done
}

# A fresh WORK; the programs' settings and caches stay inside it.
prepare_work() {
  rm -rf "$WORK"
  mkdir -p "$WORK/runtime" "$WORK/config" "$WORK/cache"
  chmod 700 "$WORK/runtime"
  export XDG_RUNTIME_DIR=$WORK/runtime XDG_CONFIG_HOME=$WORK/config XDG_CACHE_HOME=$WORK/cache
  export QT_QPA_PLATFORM=xcb
  # One image pixel per screen pixel, whatever the calling environment asks of Qt.
  unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING \
    QT_FONT_DPI
}

# Waits up to $1 seconds for the command after it to succeed; gives up at once when the program
# has ended.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    [[ -n $APP_PID ]] && ! kill -0 "$APP_PID" 2>/dev/null && return 1
    sleep 0.2
  done
}

start_x() {
  say "starting Xvfb ($SCREEN)"
  # Xvfb picks a free display itself and writes its number to descriptor 3.
  Xvfb -displayfd 3 -screen 0 "$SCREEN" -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  wait_for 15 grep -q '[0-9]' "$WORK/display" || fail "Xvfb did not start"
  DISPLAY=":$(tr -dc '0-9' <"$WORK/display")"
  export DISPLAY
  say "X display $DISPLAY"

  # The program opens maximised, and only a window manager maximises.
  say "starting the window manager"
  openbox --sm-disable --startup "touch $WORK/wm-ready" >"$WORK/openbox.log" 2>&1 &
  WM_PID=$!
  wait_for 15 test -e "$WORK/wm-ready" || fail "openbox did not start"
}

find_window() {
  WINDOW=$(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | head -n 1)
  [[ -n $WINDOW ]]
}

# Starts the program with its output in WORK/$1 (and the other arguments as its command line)
# and waits for its window and the focus. The caption must be START_CAPTION, else CAPTION.
start_app() {
  APP_LOG=$WORK/$1
  shift
  say "starting $VEXALON${*:+ $*}"
  "$VEXALON" "$@" >"$APP_LOG" 2>&1 &
  APP_PID=$!
  wait_for 20 find_window || fail "no window of the program appeared"
  # Files on the command line are opened once the window shows.
  local name want=${START_CAPTION:-$CAPTION}
  wait_for 5 window_caption_is "$want"
  name=$(xdotool getwindowname "$WINDOW")
  [[ $name == "$want" ]] || fail "the window's caption is \"$name\", not \"$want\""
  say "window $WINDOW, caption \"$name\""
  wait_for 10 focus || fail "the window does not get the keyboard focus"
}

window_caption_is() { [[ $(xdotool getwindowname "$WINDOW" 2>/dev/null) == "$1" ]]; }
app_alive() { kill -0 "$APP_PID" 2>/dev/null; }
app_ended() { ! app_alive; }

# Keys go to the window with the keyboard focus, as a user's typing does.
type_keys() {
  local key
  for key in "$@"; do
    xdotool key "$key" || fail "xdotool could not type $key"
    sleep "$KEY_PAUSE"
  done
}
has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$WINDOW" ]]; }
focus() {
  xdotool windowactivate "$WINDOW" 2>/dev/null
  xdotool windowfocus "$WINDOW" 2>/dev/null
  has_focus
}

# System > Exit from the keyboard: the program must end with status 0.
exit_through_menu() {
  say "keyboard: Alt+S, X (System > Exit)"
  wait_for 5 focus || fail "the window lost the keyboard focus"
  type_keys alt+s x
  expect_exit 10
  say "the program exited with status 0"
}

# After the program was told to close: it must end within $1 seconds with status 0.
expect_exit() {
  wait_for "$1" app_ended || fail "the program is still running $1 s after it was closed"
  wait "$APP_PID"
  local status=$?
  APP_PID=""
  ((status == 0)) || fail "the program exited with status $status"
}

# "width height" of the program's window, menu bar included.
window_size() {
  xdotool getwindowgeometry "$WINDOW" | awk '/Geometry:/ { sub("x", " ", $2); print $2 }'
}
size_is() { [[ $(window_size) == "$1 $2" ]]; }

# A double click on the title bar un-maximises the window, which had MAX_WIDTH x MAX_HEIGHT.
not_maximised() { ! size_is "$MAX_WIDTH" "$MAX_HEIGHT"; }
unmaximise() {
  xdotool mousemove 640 8 click --repeat 2 --delay 100 1 || fail "xdotool could not click"
  wait_for 5 not_maximised || fail "the window stays maximised at $MAX_WIDTH x $MAX_HEIGHT"
}

# "width height" of the PNG file $1, from its header's bytes 16 to 23.
png_size() {
  od -An -tu1 -j16 -N8 "$1" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, \
                 $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}

# Before a calculation the screen must not show the picture $1; this also shows that the
# comparison can fail.
expect_not_yet_on_screen() {
  if "$MATCH" --reference "$1" --save "$SHOT" >"$WORK/match.out"; then
    fail "the picture is on the screen before it was calculated"
  elif [[ $? -ne 1 ]]; then
    fail "the screen could not be compared: $(cat "$WORK/match.out")"
  fi
  say "before the calculation: $(cat "$WORK/match.out")"
}

# Waits up to $2 seconds for the screen to show the picture $1; PICTURE_X and PICTURE_Y become
# its place.
expect_on_screen() {
  local deadline=$((SECONDS + $2)) line status
  while :; do
    [[ -n $APP_PID ]] && ! app_alive && fail "the program ended while waiting for $(basename "$1")"
    timeout 20 "$MATCH" --reference "$1" --save "$SHOT" >"$WORK/match.out" 2>&1
    status=$?
    line=$(cat "$WORK/match.out")
    ((status == 0)) && break
    ((status == 1)) || fail "the screen could not be compared: $line"
    ((SECONDS < deadline)) || fail "the screen did not show $(basename "$1") within $2 s: $line"
    sleep 0.5
  done
  say "  $line"
  [[ $line =~ at\ \(([0-9]+),\ ([0-9]+)\) ]] || fail "screen_match did not say where: $line"
  # shellcheck disable=SC2034 # for the caller
  PICTURE_X=${BASH_REMATCH[1]} PICTURE_Y=${BASH_REMATCH[2]}
}

# The saved file $1 must come and equal vexalon-render's $2 byte for byte.
expect_same_file() {
  wait_for 10 test -s "$1" || fail "$(basename "$1") was not written"
  cmp -s "$1" "$2" || fail "$(basename "$1") differs from vexalon-render's $(basename "$2")"
  say "  $(basename "$1") equals vexalon-render's $(basename "$2") ($(stat -c %s "$1") bytes)"
}

# vexalon-render with these arguments; its output goes to WORK/render.log.
render() {
  "$RENDER" "$@" >>"$WORK/render.log" 2>&1 || fail "vexalon-render $* failed: $(cat "$WORK/render.log")"
}

# WORK/turned.vxn (a turned view) and WORK/colours.map (a palette file of 256 colours).
write_turned_scene() {
  cat >"$WORK/turned.vxn" <<'VXN'
[Vexalon_v1.1]
RotateY=35.000000
RotateX=-10.000000
MaxIterations=12
VXN
  local n
  for ((n = 0; n < 256; n++)); do
    echo "$(((n * 5) % 256)) $((n / 2)) $((255 - n))"
  done >"$WORK/colours.map"
}

# vexalon-render's default picture WORK/first.png and values WORK/first.VXN, then the program on
# a fresh X server.
start_after_default_render() {
  say "rendering the default picture and writing the default values with vexalon-render"
  render -o "$WORK/first.png" --save-params "$WORK/first.VXN"
  start_x
  start_app vexalon.log
  sleep 1
}

# One wheel notch away from the user at (320, 240) of the picture, then Save Values into $1,
# which must differ from the values $2 before it.
wheel_zoom_and_save() {
  xdotool mousemove $((PICTURE_X + 320)) $((PICTURE_Y + 240)) sleep 0.2 click 4 ||
    fail "xdotool could not turn the wheel"
  sleep 0.5
  save_values "$1"
  cmp -s "$1" "$2" && fail "the wheel did not zoom"
}

# A drag with button $1 (and the keys $2 held, "" for none) from ($3, $4) by ($5, $6) pixels of
# the picture at (PICTURE_X, PICTURE_Y), through eight points between, as a hand moves.
drag() {
  local button=$1 keys=$2 x0=$((PICTURE_X + $3)) y0=$((PICTURE_Y + $4)) n
  local args=(mousemove "$x0" "$y0" sleep 0.2)
  [[ -n $keys ]] && args+=(keydown "$keys")
  args+=(mousedown "$button" sleep 0.1)
  for n in 1 2 3 4 5 6 7 8; do
    args+=(mousemove $((x0 + $5 * n / 8)) $((y0 + $6 * n / 8)) sleep 0.05)
  done
  args+=(sleep 0.2 mouseup "$button")
  [[ -n $keys ]] && args+=(keyup "$keys")
  xdotool "${args[@]}" || fail "xdotool could not drag"
  sleep 0.5
}
