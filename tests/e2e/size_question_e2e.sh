#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The size question on minimising and restoring, end to end: the real `vexalon` on a virtual X
# server with openbox. An iconified X11 window keeps its size, so the program must ask on the
# change of the window's state itself. With "640 * 480" selected, minimising and restoring ask
# nothing; with "Window ()" selected, `xdotool windowminimize` brings up the question (found by
# its caption "EV_WM_SIZE") and so does `xdotool windowactivate`, once each; No keeps the image
# (read back through the clipboard), Yes gives it the size of the client area.
#
#   tests/e2e/size_question_e2e.sh BUILD_DIR
#
# Needs Xvfb, openbox, xdotool and xclip. Exit status 0 when every step passed. On failure the
# logs stay in BUILD_DIR/size-question-run.
set -uo pipefail

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialogs.sh"
begin_run size-question size-question-run "$@"
TOOLS=(xclip timeout) PROGRAMS=("$PROBE")

# An iconified window is unmapped: the search for visible windows no longer finds it.
iconified() { ! xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | grep -qx "$WINDOW"; }
restored() { ! iconified; }

# The size question must come (after $1); answers it with the key $2. The main window need not
# get the focus back: it may be iconified.
answer_question() {
  wait_for 10 shown "$QUESTION" || fail "no size question after $1"
  focus_dialog "$QUESTION"
  say "  the question came after $1; answering $2"
  type_keys "$2"
  wait_for 10 gone "$QUESTION" || fail "the size question stays open after $2"
}

minimise() {
  xdotool windowminimize "$WINDOW" || fail "xdotool could not minimise the window"
  wait_for 5 iconified || fail "the window was not iconified"
}
restore() {
  xdotool windowactivate "$WINDOW" 2>/dev/null
  wait_for 5 restored || fail "the window was not restored"
}

# Edit > Copy to Clipboard, read back as PNG into $1; IMAGE_SIZE becomes "width height".
copy_image() {
  wait_for 5 focus || fail "the main window does not get the keyboard focus"
  printf 'not copied yet' | xclip -selection clipboard -i >/dev/null 2>&1
  type_keys alt+e o
  offers_png() { timeout 5 xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/png; }
  wait_for 5 offers_png || fail "the clipboard offers no image/png after Copy to Clipboard"
  timeout 5 xclip -selection clipboard -t image/png -o >"$1" || fail "xclip could not read image/png"
  IMAGE_SIZE=$(png_size "$1")
}

# The image must still be the picture in $1.
expect_image() {
  copy_image "$WORK/now.png"
  "$PROBE" same "$1" "$WORK/now.png" >"$WORK/probe.out" 2>&1 ||
    fail "$2: the image changed ($(cat "$WORK/probe.out"))"
  say "  the image is kept: ${IMAGE_SIZE/ / x }"
}

require
prepare_work
start_x
start_app vexalon.log
sleep 1
read -r MAX_WIDTH MAX_HEIGHT <<<"$(window_size)"

say "\"640 * 480\" selected: minimising and restoring ask nothing"
minimise
expect_no_question "after minimising"
restore
expect_no_question "after restoring"
copy_image "$WORK/fixed.png"
[[ $IMAGE_SIZE == "640 480" ]] || fail "the image is ${IMAGE_SIZE/ / x }, not 640 x 480"

say "ImageSize > Window (), then un-maximising (answered No): the image is larger than the window"
type_keys alt+i w
copy_image "$WORK/window.png"
read -r IMAGE_WIDTH IMAGE_HEIGHT <<<"$IMAGE_SIZE"
MENU_HEIGHT=$((MAX_HEIGHT - IMAGE_HEIGHT))
((IMAGE_WIDTH == MAX_WIDTH && MENU_HEIGHT > 0 && MENU_HEIGHT < 100)) ||
  fail "the image is $IMAGE_WIDTH x $IMAGE_HEIGHT in a window of $MAX_WIDTH x $MAX_HEIGHT"
unmaximise
answer_question "un-maximising" n
read -r WIDTH HEIGHT <<<"$(window_size)"
say "  window $WIDTH x $HEIGHT, image $IMAGE_WIDTH x $IMAGE_HEIGHT"
expect_image "$WORK/window.png" "No after un-maximising"

say "minimising and restoring, answered No: the image stays"
minimise
answer_question "xdotool windowminimize" n
expect_no_question "after answering the question that minimising asked"
iconified || fail "the window is no longer iconified after the question"
restore
answer_question "xdotool windowactivate" n
expect_no_question "after answering the question that restoring asked"
expect_image "$WORK/window.png" "No after minimising and restoring"

say "minimising and restoring, answered Yes: the image takes the client area's size, then stays"
minimise
answer_question "xdotool windowminimize" y
restore
answer_question "xdotool windowactivate" y
copy_image "$WORK/yes.png"
[[ $IMAGE_SIZE == "$WIDTH $((HEIGHT - MENU_HEIGHT))" ]] ||
  fail "after Yes the image is ${IMAGE_SIZE/ / x }, not $WIDTH x $((HEIGHT - MENU_HEIGHT))"
say "  the image is ${IMAGE_SIZE/ / x }"

exit_through_menu
PASSED=1
say "1 passed, 0 failed"
