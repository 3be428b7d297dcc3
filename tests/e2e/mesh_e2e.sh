#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test of Vexalon > Export Mesh...: the real `vexalon` on a virtual X server, driven
# with xdotool as a person would. The program opens a turned scene and a palette file from its
# command line; the dialog, reached by its mnemonics, exports an STL mesh and a coloured PLY mesh,
# each byte for byte the file `vexalon-render --mesh` writes from the same files; an export that
# is cancelled, and one that is running when the window is closed (the question answered Yes),
# leave nothing, not even their temporary files. A screenshot of the dialog after its export is
# kept as mesh-dialog.png in the run's folder when KEEP_SHOTS is set.
#
#   tests/e2e/mesh_e2e.sh BUILD_DIR
#
# Needs Xvfb, openbox and xdotool. Exit status 0 when every step passed. On failure the last
# screenshot and the logs stay in BUILD_DIR/mesh-e2e-run.
set -uo pipefail

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialogs.sh"
begin_run mesh-e2e mesh-e2e-run "$@"
DIALOG_CAPTION="Export Mesh"
BIG=3000  # cells: an export of minutes, so that it is still running when it is stopped

# The screen into SHOT (screen_match saves what it grabbed, whatever it finds).
grab_screen() { "$MATCH" --reference "$WORK/small.png" --save "$SHOT" >/dev/null 2>&1; }

on_failure() {
  say_open_windows
  grab_screen
}

# The temporary file of $1 that an export in progress writes beside it.
temporary_of() {
  local name
  name=$(basename "$1")
  compgen -G "$(dirname "$1")/.$name.vexalon-tmp-??????" >/dev/null
}
nothing_of() { [[ ! -e $1 ]] && ! temporary_of "$1"; }

# The dialog's fields, by their mnemonics: the grid, then the output's name; then Export.
export_mesh() {
  local cells=$1 out=$2
  focus_dialog "$DIALOG_CAPTION"
  say "keyboard: Alt+G, $cells (Grid); Alt+O, $out (Output); Alt+E (Export)"
  type_keys alt+g
  type_text "$cells"
  type_keys alt+o
  type_text "$out"
  sleep 0.3
  type_keys alt+e
}

# The mesh $1 written by the dialog must be vexalon-render's $2.
expect_same_mesh() {
  wait_for 60 test -s "$1" || fail "the dialog wrote no $1"
  wait_for 10 nothing_of_temporary "$1" || fail "the temporary file of $1 stays"
  cmp -s "$1" "$2" || fail "$1 differs from vexalon-render's $2"
  say "  $(basename "$1") is byte for byte vexalon-render's $(basename "$2")"
}
nothing_of_temporary() { ! temporary_of "$1"; }

require
prepare_work

say "a parameter file, a palette file, and vexalon-render's meshes of them"
write_turned_scene
render --size 8x8 -o "$WORK/small.png"
render --params "$WORK/turned.vxn" --palette "$WORK/colours.map" --mesh 48 -o "$WORK/reference.stl"
render --params "$WORK/turned.vxn" --palette "$WORK/colours.map" --mesh 40 --mesh-colours \
  -o "$WORK/reference.ply"

start_x
cd "$WORK" || fail "cannot enter $WORK"
START_CAPTION="Vexalon - $WORK/turned.vxn" start_app vexalon.log turned.vxn colours.map
sleep 1

say "keyboard: Alt+V, X (Vexalon > Export Mesh...)"
open_dialog "$DIALOG_CAPTION" alt+v x
export_mesh 48 "$WORK/mine.stl"
expect_same_mesh "$WORK/mine.stl" "$WORK/reference.stl"

say "keyboard: Alt+F, Down (Format: PLY), Alt+C (vertex colours)"
type_keys alt+f Down alt+c
export_mesh 40 "$WORK/mine.ply"
expect_same_mesh "$WORK/mine.ply" "$WORK/reference.ply"
sleep 1  # the dialog's last report, for the screenshot
grab_screen
[[ -n ${KEEP_SHOTS:-} ]] && cp "$SHOT" "$BUILD/mesh-dialog.png"

say "an export of $BIG cells, cancelled with Alt+N (Cancel) once it writes"
export_mesh "$BIG" "$WORK/big.ply"
wait_for 30 temporary_of "$WORK/big.ply" || fail "the export of $BIG cells wrote no temporary file"
type_keys alt+n
wait_for 20 nothing_of "$WORK/big.ply" || fail "the cancelled export left $(ls -A "$WORK" | grep big)"
say "  cancelled: no big.ply, no temporary file"
sleep 0.5
grab_screen
[[ -n ${KEEP_SHOTS:-} ]] && cp "$SHOT" "$BUILD/mesh-cancelled.png"

say "an export of $BIG cells, and the window closed meanwhile (Alt+S, X; Yes to the question)"
export_mesh "$BIG" "$WORK/big.ply"
wait_for 30 temporary_of "$WORK/big.ply" || fail "the second export wrote no temporary file"
focus || fail "the main window does not get the focus"
type_keys alt+s x
asked() { (($(xdotool search --all --onlyvisible --pid "$APP_PID" --name "^$DIALOG_CAPTION\$" | wc -l) >= 2)); }
wait_for 10 asked || fail "closing during an export asked nothing"
type_keys Return
expect_exit 20
nothing_of "$WORK/big.ply" || fail "the export stopped by the closing left $(ls -A "$WORK" | grep big)"
say "the program exited with status 0; no big.ply, no temporary file"

PASSED=1
say "passed"
