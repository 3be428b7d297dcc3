#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test of the lit renderer in the window: the real `vexalon` on a virtual X server,
# driven from the keyboard and the mouse. A parameter file with Renderer=Lit is opened from the
# command line and calculated: the screen must show `vexalon-render --params FILE` byte for
# byte. The Lighting dialog's Exposure is typed in: the picture, shaded again from its kept
# samples, must be vexalon-render's of the changed file, and Save Values must write the key into
# the [Lighting] section. Save Picture as EXR writes the bytes of `vexalon-render -o out.exr`,
# Copy to Clipboard its picture. A drag turns the lit object (the screen then shows
# vexalon-render's picture of the saved values) and Ctrl+Z brings the picture before it back; a
# Ctrl+Alt+left drag and a Ctrl+Alt+Shift+wheel notch move the light (openbox keeps Alt with the
# mouse and Alt or Ctrl+Alt with the wheel for itself). Ctrl+L (Vexalon > Lit Renderer) switches
# to the classic picture of the same values, Ctrl+Z back to the lit one. Load Palette recolours
# the lit picture as `vexalon-render --palette` draws it; with Smoothing 2 x 2 the screen shows
# `vexalon-render --supersample 2`.
#
#   tests/e2e/lit_e2e.sh BUILD_DIR
#
# Needs Xvfb, openbox, xdotool and xclip. Exit status 0 when every step passed. On failure the
# last screenshot and the logs stay in BUILD_DIR/lit-run.
set -uo pipefail

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialogs.sh"
begin_run lit lit-run "$@"
SCREEN=1600x1200x24  # wide enough for the Lighting dialog beside the picture
MATCH_SECONDS=120  # a lit picture takes a second or two; this only guards against a hang
TOOLS=(xclip timeout) PROGRAMS=("$PROBE")

on_failure() { say_open_windows; }

# The [Lighting] section of the values file $1, one key a line.
lighting_section() { tr -d '\r' <"$1" | sed -n '/^\[Lighting\]$/,/^\[/p' | grep -v '^\['; }

# After a move of the light: Save Values into WORK/$1.VXN, which must differ from brighter.VXN
# in the keys that match $2 alone; the screen must show vexalon-render's picture of it, and
# Ctrl+Z the picture before the move.
expect_light_moved() {
  local saved=$WORK/$1.VXN
  save_values "$saved"
  diff <(grep -v -E "$2" "$saved") <(grep -v -E "$2" "$WORK/brighter.VXN") >/dev/null ||
    fail "moving the light changed more than the light"
  cmp -s "$saved" "$WORK/brighter.VXN" && fail "the light did not move"
  say "  $(grep -E "$2" "$saved" | tr -d '\r' | tr '\n' ' ')"
  render --params "$saved" -o "$WORK/$1.png"
  expect_on_screen "$WORK/$1.png" "$MATCH_SECONDS"
  type_keys ctrl+z
  expect_on_screen "$WORK/brighter.png" "$MATCH_SECONDS"
}

require
prepare_work

say "a lit parameter file, the same with another exposure, and vexalon-render's pictures"
cat >"$WORK/lit.vxn" <<'VXN'
[Vexalon_v1.1]
LightX=-0.500000
LightY=1.000000
LightZ=-3.000000
RotateY=20.000000
MaxIterations=12
[Lighting]
Renderer=Lit
Shadows=Soft
Softness=0.500000
AmbientOcclusion=0.500000
Specular=0.600000
Shininess=30.000000
Exposure=1.000000
ColourFrom=Orbit
VXN
sed 's/^Exposure=.*/Exposure=2.500000/' "$WORK/lit.vxn" >"$WORK/brighter.vxn"
render --params "$WORK/lit.vxn" -o "$WORK/lit.png"
render --params "$WORK/brighter.vxn" -o "$WORK/brighter.png"
render --params "$WORK/brighter.vxn" -o "$WORK/brighter.exr"
sed 's/^Renderer=Lit$/Renderer=Classic/' "$WORK/brighter.vxn" >"$WORK/classic.vxn"
render --params "$WORK/classic.vxn" -o "$WORK/classic.png"
[[ $(png_size "$WORK/lit.png") == "640 480" ]] ||
  fail "vexalon-render's lit picture is $(png_size "$WORK/lit.png"), not 640 480"

start_x
cd "$WORK" || fail "cannot enter $WORK"
START_CAPTION="Vexalon - $WORK/lit.vxn" start_app vexalon.log lit.vxn
sleep 1
expect_not_yet_on_screen "$WORK/lit.png"

say "keyboard: Alt+V, C (Vexalon > Calculate Fractal)"
type_keys alt+v c
expect_on_screen "$WORK/lit.png" "$MATCH_SECONDS"
say "the lit picture is on the screen at ($PICTURE_X, $PICTURE_Y)"
sleep 1

say "keyboard: Ctrl+Shift+L (Vexalon > Lighting...), Alt+X (Exposure:), 2.5 and Return"
open_dialog Lighting ctrl+shift+l
type_keys alt+x
type_text 2.5
xdotool key Return || fail "xdotool could not type Return"
say "waiting for the picture shaded again from its kept samples"
expect_on_screen "$WORK/brighter.png" 20
say "keyboard: Esc (Close)"
xdotool key Escape || fail "xdotool could not type Escape"
expect_closed Lighting

say "System > Save Values: brighter.VXN must hold the exposure in its [Lighting] section"
save_values "$WORK/brighter.VXN"
lighting_section "$WORK/brighter.VXN" | grep -qx 'Exposure=2.500000' ||
  fail "no Exposure=2.500000 in [Lighting]: $(lighting_section "$WORK/brighter.VXN" | tr '\n' ' ')"
lighting_section "$WORK/brighter.VXN" | grep -qx 'Renderer=Lit' ||
  fail "no Renderer=Lit in [Lighting]"
say "  [Lighting]: $(lighting_section "$WORK/brighter.VXN" | tr '\n' ' ')"

say "System > Save Picture... as brighter-saved.exr: vexalon-render's bytes"
use_file_dialog "Save As" "$WORK/brighter-saved.exr" alt+s p
expect_same_file "$WORK/brighter-saved.exr" "$WORK/brighter.exr"

say "keyboard: Alt+E, O (Edit > Copy to Clipboard): the lit picture, read back with xclip"
# A text first, so that an earlier copy cannot pass for this one.
printf 'not copied yet' | xclip -selection clipboard -i >/dev/null 2>&1
type_keys alt+e o
clipboard_png() {
  timeout 5 xclip -selection clipboard -t image/png -o >"$WORK/clip.png" 2>/dev/null
}
wait_for 5 clipboard_png || fail "the clipboard offers no image/png after Copy to Clipboard"
"$PROBE" same "$WORK/brighter.png" "$WORK/clip.png" >"$WORK/probe.out" 2>&1 ||
  fail "the clipboard's picture is not the lit picture: $(cat "$WORK/probe.out")"
say "  clipboard: $(cat "$WORK/probe.out")"

say "mouse: a middle-button drag turns the lit object"
drag 2 "" 200 200 120 40
save_values "$WORK/turned.VXN"
cmp -s "$WORK/turned.VXN" "$WORK/brighter.VXN" && fail "the drag did not turn the object"
render --params "$WORK/turned.VXN" -o "$WORK/turned.png"
expect_on_screen "$WORK/turned.png" "$MATCH_SECONDS"
say "keyboard: Ctrl+Z: the picture before the drag again"
type_keys ctrl+z
expect_on_screen "$WORK/brighter.png" "$MATCH_SECONDS"

say "mouse: a Ctrl+Alt+left-button drag moves the light"
drag 1 ctrl+alt 320 240 -100 -60
expect_light_moved light '^Light[XYZ]='

# openbox takes Alt+wheel and Ctrl+Alt+wheel (it switches desktops); Shift too reaches the window.
say "mouse: Ctrl+Alt+Shift+wheel one notch away: the light a hundredth of the depth further"
xdotool mousemove $((PICTURE_X + 320)) $((PICTURE_Y + 240)) sleep 0.2 keydown ctrl+alt+shift \
  click 4 keyup ctrl+alt+shift || fail "xdotool could not wheel"
sleep 0.5
expect_light_moved deeper '^LightZ='

say "keyboard: Ctrl+L (Vexalon > Lit Renderer off): the classic picture; Ctrl+Z: the lit one"
type_keys ctrl+l
expect_on_screen "$WORK/classic.png" "$MATCH_SECONDS"
type_keys ctrl+z
expect_on_screen "$WORK/brighter.png" "$MATCH_SECONDS"

say "keyboard: Alt+S, O (System > Load Palette): the kept samples in the palette's colours"
write_turned_scene
render --params "$WORK/brighter.vxn" --palette "$WORK/colours.map" -o "$WORK/colours.png"
use_file_dialog Open "$WORK/colours.map" alt+s o
expect_on_screen "$WORK/colours.png" 20

say "keyboard: Alt+P, S, 2 (Smoothing > 2 x 2), Alt+V, C: vexalon-render --supersample 2"
render --params "$WORK/brighter.vxn" --palette "$WORK/colours.map" --supersample 2 \
  -o "$WORK/smooth.png"
type_keys alt+p s 2 alt+v c
expect_on_screen "$WORK/smooth.png" "$MATCH_SECONDS"
sleep 1

exit_through_menu

PASSED=1
say "passed"
