#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A lit 1920 x 1080 frame of a peer renderer beside vexalon-render's, on this machine, one after
# the other in each run: Mandelbulber 2 (Debian's mandelbulber2, an open 3-D fractal renderer)
# headless on its own quaternion Julia example (quaternion_001.fract, its settings as they are
# but the size: ambient occlusion, two ray-traced reflections, glow), and vexalon-render --lit on
# the default scene (soft shadows, ambient occlusion, specular light), each on every processor
# (Mandelbulber takes every CPU it detects; vexalon-render one thread per usable processor). Both
# write a PNG. Prints a Markdown table of the wall times (the median and the range of the runs)
# and the load before each run.
#
#   bench/lit_peer.sh BUILD [RUNS]    (RUNS default 3)
set -euo pipefail
build=$(cd "${1:?usage: lit_peer.sh BUILD [RUNS]}" && pwd)
runs=${2:-3}
render=$build/cli/vexalon-render
example=/usr/share/mandelbulber2/examples/quaternion_001.fract
command -v mandelbulber2 >/dev/null || { echo "no mandelbulber2 (apt-get install mandelbulber2)" >&2; exit 2; }
[[ -x $render ]] || { echo "no $render; build first" >&2; exit 2; }
work=$(mktemp -d /tmp/vexalon-lit-peer.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Seconds of wall time of the command, from /usr/bin/time.
timed() {
  /usr/bin/time -f '%e' -o "$work/time" "$@" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
  cat "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
range() { sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "–" hi }'; }

: >"$work/peer" && : >"$work/lit" && : >"$work/load"
for ((run = 0; run < runs; run++)); do
  cut -d' ' -f1 /proc/loadavg >>"$work/load"
  timed mandelbulber2 -n -r 1920x1080 -f png -o "$work/peer.png" "$example" >>"$work/peer"
  cut -d' ' -f1 /proc/loadavg >>"$work/load"
  timed "$render" --lit --size 1920x1080 -o "$work/lit.png" >>"$work/lit"
done
threads=$(nproc)
printf '| renderer | scene | threads | seconds (median) | range |\n|---|---|---|---|---|\n'
printf '| Mandelbulber 2.20, `mandelbulber2 -n -r 1920x1080 -f png` | its quaternion_001.fract | %s | %s | %s |\n' \
  "$threads" "$(median <"$work/peer")" "$(range <"$work/peer")"
printf '| vexalon-render, `--lit --size 1920x1080` | the default scene, lit by default | %s | %s | %s |\n' \
  "$threads" "$(median <"$work/lit")" "$(range <"$work/lit")"
printf '\n%s runs; load before the runs %s\n' "$runs" "$(range <"$work/load")"
