#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Stress run of the desktop program: the real `vexalon` on a virtual X server, driven from the
# keyboard through everything that can meet a running calculation, which runs on the window's
# calculation thread. It starts and stops calculations in quick succession, and a start typed
# right after a stop must never be lost; during calculations it edits the colours, loads and
# saves palettes, and restarts through "Init Values" and "Load Values"; it resizes the window
# with "Window ()" selected and answers the size question both ways, reading the image back
# through the clipboard each time; it calculates a known picture to its end after restarts and
# requires the screen and the clipboard to equal what vexalon-render makes of it; and it closes
# the program during a calculation, through the menu and through the window manager, requiring
# status 0 each time. (The unit tests' CalculationStressTest storms the hand-over itself far
# harder; this run is the real program under a real window system.)
#
#   tests/e2e/desktop_stress.sh BUILD_DIR
#
# Needs Xvfb, openbox, xdotool and xclip. The whole run is bounded (STRESS_TIME_LIMIT seconds,
# 900 by default: only a run that hangs gets there; it took 212 s on a heavily loaded machine,
# and every step waits for its own event within a limit of its own); STRESS_SEED repeats the
# random pauses of an earlier run. Ends with the figures and "stress: 1 passed, 0 failed" (exit
# status 0) or "stress: 0 passed, 1 failed" (status 1).
# On failure the logs, files and last screenshot stay in BUILD_DIR/stress-run.
set -uo pipefail

KEY_PAUSE=0.2
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialogs.sh"
begin_run stress stress-run "$@"
TOOLS=(xclip timeout) PROGRAMS=("$PROBE")

TIME_LIMIT=${STRESS_TIME_LIMIT:-900}
SEED=${STRESS_SEED:-$((RANDOM))}
RANDOM=$SEED
STEP="starting"
WATCHDOG_PID=""
declare -A FIGURES=()  # how often each kind of step ran

finish() {
  local status=$?
  [[ -n $WATCHDOG_PID ]] && kill "$WATCHDOG_PID" 2>/dev/null
  cleanup
  if [[ $PASSED == 1 ]]; then
    say "1 passed, 0 failed"
  else
    say "0 passed, 1 failed"
  fi
  exit "$status"
}
trap finish EXIT
trap 'fail "the run took longer than $TIME_LIMIT s (during: $STEP)"' USR1

# What was on the screen when a step failed, and which windows the program had open.
on_failure() {
  trap - USR1
  [[ -n ${DISPLAY:-} ]] || return
  timeout 10 "$PROBE" grab "$SHOT" >/dev/null 2>&1
  [[ -n $APP_PID ]] && app_alive || return
  say_open_windows
  say "  keyboard focus: window $(xdotool getwindowfocus 2>/dev/null)"
}

# Every step names itself and first checks that the program still runs.
step() {
  [[ -n $APP_PID ]] && ! app_alive && fail "the program ended during: $STEP"
  STEP=$1
  say "[$SECONDS s] $STEP"
}
count() { FIGURES[$1]=$((${FIGURES[$1]:-0} + 1)); }
pause() { sleep "0.$((RANDOM % 4))$((RANDOM % 10))"; }  # 0 to 0.39 s

# --- The screen -------------------------------------------------------------------------------

# A running calculation keeps drawing; an idle program leaves the screen as it is.
calculating() { timeout 20 "$PROBE" changes 400 >/dev/null 2>&1; }
idle() {
  timeout 20 "$PROBE" changes 400 >/dev/null 2>&1
  (($? == 1))
}
expect_calculating() { wait_for 8 calculating || fail "no calculation runs after $1"; }
expect_idle() { wait_for 8 idle || fail "the calculation still runs after $1"; }

# --- Menus and dialogs ------------------------------------------------------------------------

start_calculation() {
  type_keys alt+v c
  expect_calculating "Vexalon > Calculate Fractal"
}
stop_calculation() {
  type_keys alt+v s
  expect_idle "Vexalon > Stop calculation!"
}

# Moves the focus $1 fields on.
tabs() {
  local keys=()
  for ((k = 0; k < $1; k++)); do keys+=(Tab); done
  xdotool key --delay 20 "${keys[@]}" || fail "xdotool could not type Tab"
}

# The program reads or writes the file once its dialog has gone, and then sets the caption.
expect_caption() {
  wait_for 5 window_caption_is "$1" ||
    fail "after $2 the caption is \"$(xdotool getwindowname "$WINDOW")\", not \"$1\""
}
load_values() {
  use_file_dialog Open "$1" alt+s l
  expect_caption "Vexalon - $1" "loading $(basename "$1")"
  count "parameter files loaded"
}
load_palette() {
  use_file_dialog Open "$1" alt+s o
  count "palette files loaded"
}

# --- The clipboard ----------------------------------------------------------------------------

# Edit > Copy to Clipboard, then both pictures read back; they must agree. CLIP_SIZE becomes
# "width height".
clipboard_targets() { timeout 5 xclip -selection clipboard -t TARGETS -o 2>&1; }
offers_images() {
  local targets
  targets=$(clipboard_targets)
  grep -qx image/png <<<"$targets" && grep -qx image/bmp <<<"$targets"
}
clipboard_taken() { ! offers_images; }
copy_and_read_back() {
  rm -f "$WORK/clip.png" "$WORK/clip.bmp"
  # A text first, so that an earlier copy cannot pass for this one. xclip serves it from the
  # background until the program takes the clipboard over.
  printf 'not copied yet' | xclip -selection clipboard -i >/dev/null 2>&1
  wait_for 5 clipboard_taken || fail "xclip could not take the clipboard"
  type_keys alt+e o
  wait_for 5 offers_images || fail "the clipboard offers no image/png and image/bmp after" \
    "Copy to Clipboard: $(clipboard_targets)"
  timeout 5 xclip -selection clipboard -t image/png -o >"$WORK/clip.png" ||
    fail "xclip could not read image/png"
  timeout 5 xclip -selection clipboard -t image/bmp -o >"$WORK/clip.bmp" ||
    fail "xclip could not read image/bmp"
  "$PROBE" same "$WORK/clip.png" "$WORK/clip.bmp" >"$WORK/probe.out" 2>&1 ||
    fail "the clipboard's PNG and BMP differ: $(cat "$WORK/probe.out")"
  CLIP_SIZE=$(png_size "$WORK/clip.png")
  count "clipboard copies read back"
}

# The clipboard's picture must be the picture $1, pixel for pixel.
expect_clipboard() {
  copy_and_read_back
  "$PROBE" same "$1" "$WORK/clip.png" >"$WORK/probe.out" 2>&1 ||
    fail "the clipboard's picture is not $(basename "$1"): $(cat "$WORK/probe.out")"
  say "  clipboard: $(cat "$WORK/probe.out")"
}

# --- The window's size ------------------------------------------------------------------------

# Resizes the window to $1 x $2 and waits until it has that size.
resize_to() {
  xdotool windowsize "$WINDOW" "$1" "$2" || fail "xdotool could not resize the window"
  wait_for 5 size_is "$1" "$2" || fail "the window did not take the size $1 x $2: $(window_size)"
}

# Answers the open size question with the key $1.
answer_question() {
  focus_dialog "$QUESTION"
  type_keys "$1"
  expect_closed "$QUESTION"
}

# --- The files the run works with -------------------------------------------------------------

# Parameter files from the program's own defaults, as vexalon-render writes them, with changes.
parameter_file() {
  local file=$1
  shift
  "$RENDER" --save-params "$file" >>"$WORK/render.log" 2>&1 || fail "vexalon-render failed"
  local change
  for change in "$@"; do
    sed -i "s/^${change%%=*}=[^\r]*/$change/" "$file"
  done
}

# Palette files: 256 entries, no two alike, so that every index shows as its own colour.
palette_file() {
  awk -v jasc="$2" -v formula="$3" 'BEGIN {
    if (jasc) printf "JASC-PAL\r\n0100\r\n256\r\n"
    for (i = 0; i < 256; i++) {
      if (formula == 1) printf "%d %d %d\r\n", i, (i * 5) % 256, 255 - i
      if (formula == 2) printf "%d %d %d\r\n", 255 - i, i, (128 + i) % 256
      if (formula == 3) printf "%d %d %d\r\n", (i * 3) % 256, 255 - i, i
    }
  }' >"$1"
}

# === The run ===================================================================================

require
prepare_work
watchdog() {
  sleep "$TIME_LIMIT" &
  local sleeper=$!
  trap 'kill $sleeper; exit 0' TERM
  wait "$sleeper" && kill -USR1 $$
}
watchdog >/dev/null 2>&1 &
WATCHDOG_PID=$!
say "seed $SEED, time limit $TIME_LIMIT s"

step "writing the parameter files, the palettes and the reference pictures"
# Slow enough that no step outlasts a calculation on any machine; no run of it ever ends.
# (About 100 s for the whole 1280 x 1005 picture on 15 cores with the vector path.)
SLOW=$WORK/slow.VXN SLOW2=$WORK/slow2.VXN FINAL=$WORK/final.VXN
parameter_file "$SLOW" Step=65535 FineStep=2000 MaxIterations=200
parameter_file "$SLOW2" Step=65535 FineStep=2000 MaxIterations=200 i=-0.500000 j=0.500000
parameter_file "$FINAL" RotateX=15.000000 RotateY=-25.000000
FINAL_MAP=$WORK/final.MAP COOL_PAL=$WORK/cool.PAL WARM_MAP=$WORK/warm.MAP
palette_file "$FINAL_MAP" 0 1
palette_file "$COOL_PAL" 1 2
palette_file "$WARM_MAP" 0 3
FINAL_WIDTH=800 FINAL_HEIGHT=600  # ImageSize > "800 * 600"
for palette in final:"$FINAL_MAP" cool:"$COOL_PAL"; do
  "$RENDER" --params "$FINAL" --palette "${palette#*:}" --size "${FINAL_WIDTH}x$FINAL_HEIGHT" \
    -o "$WORK/reference-${palette%%:*}.png" >>"$WORK/render.log" 2>&1 ||
    fail "vexalon-render failed"
done

start_x
start_app vexalon.log
sleep 1

step "un-maximising the window (double click on its title bar); no size question before Window ()"
read -r MAX_WIDTH MAX_HEIGHT <<<"$(window_size)"
unmaximise
expect_no_question "while \"640 * 480\" is selected"
wait_for 5 focus || fail "the window lost the keyboard focus"
say "  the window went from $MAX_WIDTH x $MAX_HEIGHT to $(window_size | tr ' ' x)"

step "ImageSize > Window (): the image takes the window's client size"
type_keys alt+i w
copy_and_read_back
read -r WIN_WIDTH WIN_HEIGHT <<<"$(window_size)"
read -r IMAGE_WIDTH IMAGE_HEIGHT <<<"$CLIP_SIZE"
MENU_HEIGHT=$((WIN_HEIGHT - IMAGE_HEIGHT))  # the menu bar, above the client area
((IMAGE_WIDTH == WIN_WIDTH && MENU_HEIGHT > 0 && MENU_HEIGHT < 100)) ||
  fail "the image is $IMAGE_WIDTH x $IMAGE_HEIGHT in a window of $WIN_WIDTH x $WIN_HEIGHT"
say "  image $IMAGE_WIDTH x $IMAGE_HEIGHT, menu bar $MENU_HEIGHT pixels high"

step "System > Load Values: $(basename "$SLOW")"
load_values "$SLOW"

step "start and stop, with a check of each state every other time"
for ((n = 1; n <= 6; n++)); do
  type_keys alt+v c
  ((n % 2 == 0)) && expect_calculating "start $n"
  pause
  type_keys alt+v s
  ((n % 2 == 0)) && expect_idle "stop $n"
  app_alive || fail "the program ended during start and stop, cycle $n"
  count "starts and stops"
done
step "start and stop at typing speed (keys 40 ms apart); a start right after a stop is not lost"
for ((n = 1; n <= 12; n++)); do
  xdotool key --delay 40 alt+v c alt+v s || fail "xdotool could not type"
  app_alive || fail "the program ended during fast start and stop, cycle $n"
  count "starts and stops"
  if ((n % 4 == 0)); then
    # Once the keys are handled the program answers as before: no menu stays open, and a start
    # typed 40 ms after a stop starts, as the stopped run never holds up the window.
    xdotool key Escape Escape || fail "xdotool could not type"
    calculating && stop_calculation
    xdotool key --delay 40 alt+v c alt+v s alt+v c || fail "xdotool could not type"
    expect_calculating "a start typed right after a stop, cycle $n"
    count "starts right after a stop"
    stop_calculation
  fi
done

step "System > Edit Palette during a calculation, OK and Cancel in turn"
start_calculation
for ((n = 1; n <= 2; n++)); do
  open_dialog Color-Editor alt+s d
  if ((n % 2)); then
    type_text $((n * 60))
    xdotool key Tab
    type_text $((200 - n * 40))
    xdotool key Return
  else
    xdotool key Escape
  fi
  expect_closed Color-Editor
  expect_calculating "the colour editor's $( ((n % 2)) && echo OK || echo Cancel)"
  count "colour edits during a calculation"
done

step "System > Load Palette during a calculation, Fractint and JASC in turn"
for ((n = 1; n <= 2; n++)); do
  if ((n % 2)); then load_palette "$WARM_MAP"; else load_palette "$COOL_PAL"; fi
  expect_calculating "loading a palette"
done
step "System > Save Palette during a calculation: the file is the palette loaded last"
use_file_dialog "Save As" "$WORK/saved.PAL" alt+s a
wait_for 5 cmp -s "$WORK/saved.PAL" "$COOL_PAL" || fail "the saved palette differs from $COOL_PAL"
expect_calculating "saving the palette"
count "palette files saved during a calculation"

step "System > Init Values during a calculation, OK with a new iteration limit and Cancel in turn"
for ((n = 1; n <= 2; n++)); do
  open_dialog "Initial values for Vexalon" alt+s i
  if ((n % 2)); then
    # Tab goes through the fields in their order; Max. Iterations is the 17th.
    tabs 16
    type_text $((60 + n))
    xdotool key Return
  else
    xdotool key Escape
  fi
  expect_closed "Initial values for Vexalon"
  expect_calculating "Init Values restarted the calculation"
  count "restarts through Init Values"
done

step "System > Load Values during a calculation, two files in turn"
for ((n = 1; n <= 2; n++)); do
  if ((n % 2)); then load_values "$SLOW2"; else load_values "$SLOW"; fi
  expect_calculating "Load Values restarted the calculation"
  count "restarts through Load Values"
done
step "System > Save Values during a calculation: the file holds the values loaded last"
use_file_dialog "Save As" "$WORK/saved.VXN" alt+s s
expect_caption "Vexalon - $WORK/saved.VXN" "saving the values"
cmp -s "$WORK/saved.VXN" "$SLOW" || fail "the saved values differ from $SLOW"
expect_calculating "saving the values"
count "parameter files saved during a calculation"
stop_calculation

step "resizing with Window () selected, answering Y, N, Return and Escape in turn"
ANSWERS=(y n Return Escape)
# Odd widths too: the clipboard's BMP pads its rows to four bytes.
SIZES=(1001x761 1183x901 902x703 1120x822 979x741 1243x957 861x663 1082x801)
for ((n = 0; n < ${#SIZES[@]}; n++)); do
  width=${SIZES[n]%x*} height=${SIZES[n]#*x}
  if ((n % 4 == 3)); then
    # While a calculation runs nothing is asked, and the image keeps its size.
    start_calculation
    resize_to "$width" "$height"
    expect_no_question "during a calculation"
    stop_calculation
    expect_no_question "after the calculation that the resize met"
    count "resizes during a calculation (no question)"
  else
    answer=${ANSWERS[(n - n / 4) % 4]}
    resize_to "$width" "$height"
    wait_for 10 shown "$QUESTION" || fail "no size question after resizing to $width x $height"
    answer_question "$answer"
    if [[ $answer == y || $answer == Return ]]; then
      IMAGE_WIDTH=$width IMAGE_HEIGHT=$((height - MENU_HEIGHT))
      count "size questions answered Yes"
    else
      count "size questions answered No"
    fi
  fi
  copy_and_read_back
  [[ $CLIP_SIZE == "$IMAGE_WIDTH $IMAGE_HEIGHT" ]] ||
    fail "after resizing to $width x $height the image is ${CLIP_SIZE/ / x }," \
      "not $IMAGE_WIDTH x $IMAGE_HEIGHT"
done

step "a burst of three resizes, then Yes to every question: the image takes the last size"
resize_to 1003 767
resize_to 1121 843
resize_to 1231 941
wait_for 10 shown "$QUESTION" || fail "no size question after the burst of resizes"
questions=0
while wait_for 2 shown "$QUESTION"; do
  answer_question y
  ((++questions <= 3)) || fail "more size questions than resizes"
  count "size questions answered Yes"
done
say "  $questions question(s) for three resizes"
copy_and_read_back
[[ $CLIP_SIZE == "1231 $((941 - MENU_HEIGHT))" ]] ||
  fail "after the burst the image is ${CLIP_SIZE/ / x }, not 1231 x $((941 - MENU_HEIGHT))"

step "ImageSize > 800 * 600; resizing now asks nothing"
type_keys alt+i 8
resize_to 1100 860
expect_no_question "while \"800 * 600\" is selected"
count "resizes with a fixed size (no question)"

step "a restart that runs to its end: Load Palette and Load Values during a calculation"
load_values "$SLOW"
start_calculation
load_palette "$FINAL_MAP"
load_values "$FINAL"
count "restarts through Load Values"
expect_on_screen "$WORK/reference-final.png" 120
PICTURE_AT="$PICTURE_X $PICTURE_Y"
# The interrupted run must not draw once the restarted one has finished.
expect_idle "the restarted calculation"
expect_clipboard "$WORK/reference-final.png"
count "complete calculations equal to vexalon-render"

step "Load Palette $(basename "$COOL_PAL") recolours the picture on the screen and the clipboard"
load_palette "$COOL_PAL"
expect_on_screen "$WORK/reference-cool.png" 10
expect_clipboard "$WORK/reference-cool.png"

step "a calculation stopped early: the clipboard holds what the screen shows"
type_keys alt+v c
pause
# When it has already ended the menu stays open at S, and Escape closes it.
type_keys alt+v s Escape Escape
expect_idle "the early stop"
copy_and_read_back
timeout 20 "$PROBE" grab "$SHOT" >/dev/null 2>&1 || fail "the screen could not be grabbed"
# shellcheck disable=SC2086 # PICTURE_AT is "x y"
"$PROBE" same "$SHOT" "$WORK/clip.png" $PICTURE_AT >"$WORK/probe.out" 2>&1 ||
  fail "the clipboard differs from the screen: $(cat "$WORK/probe.out")"
say "  $(cat "$WORK/probe.out")"

step "the last run: during a calculation, Init Values takes the known picture's values"
load_values "$SLOW"
load_palette "$FINAL_MAP"
start_calculation
open_dialog "Initial values for Vexalon" alt+s i
# Rotation X is the 10th field, Max. Iterations the 17th, Steps the 19th and FineTune the 20th.
tabs 9
type_text 15.000000
tabs 1
type_text -25.000000
tabs 6
type_text 20
tabs 2
type_text 200
tabs 1
type_text 20
xdotool key Return
expect_closed "Initial values for Vexalon"
count "restarts through Init Values"
expect_on_screen "$WORK/reference-final.png" 120
expect_idle "the restarted calculation"
expect_clipboard "$WORK/reference-final.png"
count "complete calculations equal to vexalon-render"

step "System > Exit during a calculation that two restarts have replaced"
load_values "$SLOW"
start_calculation
load_values "$SLOW2"
count "restarts through Load Values"
open_dialog "Initial values for Vexalon" alt+s i
xdotool key Escape
expect_closed "Initial values for Vexalon"
count "restarts through Init Values"
expect_calculating "the restarts"
type_keys alt+s x
expect_exit 10
say "  the program exited with status 0"
count "closes during a calculation"

step "a second start: Alt+F4 (the window manager's Close) during a calculation"
start_app vexalon-2.log
load_values "$SLOW"
start_calculation
type_keys alt+F4
expect_exit 10
say "  the program exited with status 0"
count "closes during a calculation"

say "figures (seed $SEED, $SECONDS s):"
for kind in "${!FIGURES[@]}"; do
  printf '%s: %5d  %s\n' "$PREFIX" "${FIGURES[$kind]}" "$kind"
done | sort -k3
PASSED=1
