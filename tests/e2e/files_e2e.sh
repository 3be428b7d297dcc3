#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test of the desktop program's files from outside the menu: `vexalon --help` and
# `--version` answer without a display; `vexalon FILE.VXN FILE.MAP` opens both at the start
# (caption with the absolute path, nothing calculated); "Calculate Fractal" from the keyboard then
# shows exactly vexalon-render's picture of those files; and "Save Picture..." from the keyboard,
# a file name typed into the file dialog, writes the same bytes as vexalon-render, as PNG (the
# ending added by the dialog) and as BMP.
#
#   tests/e2e/files_e2e.sh BUILD_DIR
#
# Needs Xvfb, openbox and xdotool. Exit status 0 when every step passed. On failure the last
# screenshot and the logs stay in BUILD_DIR/files-run.
set -uo pipefail

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialogs.sh"
begin_run files files-run "$@"
MATCH_SECONDS=120  # the picture takes a few seconds; this only guards against a hang

require
prepare_work

say "vexalon --help and --version without a display"
(unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM && "$VEXALON" --help) >"$WORK/help.out" 2>&1 ||
  fail "vexalon --help failed: $(cat "$WORK/help.out")"
head -n 1 "$WORK/help.out" | grep -q '^Usage: vexalon ' ||
  fail "vexalon --help printed: $(head -n 3 "$WORK/help.out")"
(unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM && "$VEXALON" --version) >"$WORK/version.out" 2>&1 ||
  fail "vexalon --version failed: $(cat "$WORK/version.out")"
grep -qx 'vexalon [0-9.]*' "$WORK/version.out" ||
  fail "vexalon --version printed: $(cat "$WORK/version.out")"
say "  $(cat "$WORK/version.out")"

say "a parameter file and a palette file, and vexalon-render's pictures of them"
write_turned_scene
for out in reference.png reference.bmp; do
  "$RENDER" --params "$WORK/turned.vxn" --palette "$WORK/colours.map" -o "$WORK/$out" \
    >"$WORK/render.log" 2>&1 || fail "vexalon-render failed: $(cat "$WORK/render.log")"
done

start_x
# Relative names, as typed in a terminal; the caption shows the absolute path.
cd "$WORK" || fail "cannot enter $WORK"
START_CAPTION="Vexalon - $WORK/turned.vxn" start_app vexalon.log turned.vxn colours.map
sleep 1

expect_not_yet_on_screen "$WORK/reference.png"

say "keyboard: Alt+V, C (Vexalon > Calculate Fractal)"
type_keys alt+v c
say "waiting up to ${MATCH_SECONDS} s for the screen to show vexalon-render's picture"
expect_on_screen "$WORK/reference.png" "$MATCH_SECONDS"
# The screen can show the finished picture a moment before the calculation has ended and Save
# Picture is available; save_picture waits for the item.
say "keyboard: Alt+S, P (System > Save Picture...), a name without an ending"
save_picture "$WORK/saved"
expect_same_file "$WORK/saved.png" "$WORK/reference.png"

say "keyboard: Alt+S, P (System > Save Picture...), a name ending in .bmp"
save_picture "$WORK/saved.bmp"
expect_same_file "$WORK/saved.bmp" "$WORK/reference.bmp"

exit_through_menu

PASSED=1
say "1 passed, 0 failed"
