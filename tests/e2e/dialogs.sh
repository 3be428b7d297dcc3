# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# The program's dialogs from the keyboard, for the desktop scripts: found by their caption,
# given the focus, typed into and answered. Sourced after lib.sh.

DIALOG=""  # the dialog window that focus_dialog found last

# The program's visible window with the caption $1, if there is one.
window_named() {
  xdotool search --all --onlyvisible --pid "$APP_PID" --name "^$1\$" 2>/dev/null | head -n 1
}
shown() { [[ -n $(window_named "$1") ]]; }
gone() { [[ -z $(window_named "$1") ]]; }
dialog_has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$DIALOG" ]]; }

# Says which windows the program has open, for a failure's record.
say_open_windows() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
    say "  open window $window: \"$(xdotool getwindowname "$window" 2>/dev/null)\""
  done
}

# Types the keys that open the dialog with caption $1 and waits until it has the focus.
open_dialog() {
  local caption=$1
  shift
  type_keys "$@"
  wait_for 10 shown "$caption" || fail "no \"$caption\" window after the keys $*"
  focus_dialog "$caption"
}

# DIALOG becomes the open window with caption $1, which must get the keyboard focus.
focus_dialog() {
  DIALOG=$(window_named "$1")
  wait_for 5 dialog_has_focus || xdotool windowactivate "$DIALOG" 2>/dev/null
  wait_for 5 dialog_has_focus || fail "the \"$1\" window does not get the keyboard focus"
}

# After the dialog $1 was answered: it must close and the focus come back to the main window.
expect_closed() {
  wait_for 10 gone "$1" || fail "the \"$1\" window stays open"
  wait_for 5 has_focus || wait_for 5 focus || fail "the main window lost the keyboard focus"
}

# Types a text into the focused field, replacing what it holds.
type_text() {
  xdotool key ctrl+a || fail "xdotool could not type ctrl+a"
  xdotool type --delay 10 -- "$1" || fail "xdotool could not type $1"
}

# Like open_dialog, for a menu item that is greyed while a calculation runs (Save Picture): the
# keys are typed again until the item opens the dialog, which it does once the calculation has
# ended, within IDLE_SECONDS.
IDLE_SECONDS=${IDLE_SECONDS:-300}
open_dialog_once_idle() {
  local caption=$1
  shift
  local deadline=$((SECONDS + IDLE_SECONDS))
  type_keys "$@"
  until wait_for 5 shown "$caption"; do
    ((SECONDS < deadline)) ||
      fail "no \"$caption\" window after the keys $*: the item stayed greyed for $IDLE_SECONDS s"
    say "  no \"$caption\" window yet: the calculation still runs"
    # A greyed item leaves its menu open: one Escape closes the menu, one leaves the menu bar
    # (a third would stop the calculation).
    xdotool key Escape || fail "xdotool could not type Escape"
    sleep "$KEY_PAUSE"
    xdotool key Escape || fail "xdotool could not type Escape"
    sleep 0.5
    type_keys "$@"
  done
  focus_dialog "$caption"
}

# In the file dialog with caption $1, opened by the keys after $2: the full path $2 and Return.
use_file_dialog() {
  local caption=$1 path=$2
  shift 2
  open_dialog "$caption" "$@"
  answer_file_dialog "$caption" "$path"
}

# System > Save Picture into the full path $1, once the calculation has ended.
save_picture() {
  open_dialog_once_idle "Save As" alt+s p
  answer_file_dialog "Save As" "$1"
}

# The open file dialog with caption $1 takes the full path $2.
answer_file_dialog() {
  local caption=$1 path=$2 attempt
  for ((attempt = 1; attempt <= 3; attempt++)); do
    type_text "$path"
    sleep 0.3
    xdotool key Return
    wait_for 4 gone "$caption" && break
    # A completion list that took the first Return gives the file dialog the second.
    dialog_has_focus && xdotool key Return
    wait_for 4 gone "$caption" && break
    # On a busy machine the completion list can leave the field without the path (seen with
    # the field empty and the list open): the dialog is still there, and the path is typed again.
    dialog_has_focus || break
    say "  the \"$caption\" window is still open after Return: the path typed again"
  done
  expect_closed "$caption"
}

# The size question, asked when the window's size changes while "Window ()" is selected.
QUESTION=EV_WM_SIZE

# No size question may come within a second ($1: when).
expect_no_question() {
  sleep 1
  gone "$QUESTION" || fail "a size question came $1"
}

# System > Save Values into the file $1; returns once the program has written it.
save_values() {
  rm -f "$1"
  use_file_dialog "Save As" "$1" alt+s s
  wait_for 10 test -s "$1" || fail "Save Values did not write $1"
}
