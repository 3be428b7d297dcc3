#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A lit 1920 x 1080 frame of a peer renderer beside vexalon-render's, on this machine, one after
# the other in each run: Mandelbulber 2 (Debian's mandelbulber2, an open 3-D fractal renderer)
# headless on its own quaternion Julia example (quaternion_001.fract, its settings as they are
# but the size: ambient occlusion, two ray-traced reflections, glow), and vexalon-render --lit on
# the default scene (soft shadows, ambient occlusion, specular light), each on every processor
# (Mandelbulber takes every CPU it detects; vexalon-render one thread per usable processor). Both
# write a PNG. Prints a Markdown table of the wall times (the median and the range of the runs),
# the processor time (user and system, the median), which tells more than the wall time where
# others share the machine, and the load before the runs.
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

# Seconds of wall time and of processor time of the command, from /usr/bin/time.
timed() {
  /usr/bin/time -f '%e %U %S' -o "$work/time" "$@" >"$work/log" 2>&1 ||
    { cat "$work/log" >&2; exit 1; }
  awk '{ printf "%s %.1f\n", $1, $2 + $3 }' "$work/time"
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
wall() { cut -d' ' -f1 "$1"; }
cpu() { cut -d' ' -f2 "$1"; }
printf '| renderer | scene | threads | seconds (median) | range | processor seconds (median) |\n'
printf '|---|---|---|---|---|---|\n'
printf '| Mandelbulber 2.20, `mandelbulber2 -n -r 1920x1080 -f png` | its quaternion_001.fract | %s | %s | %s | %s |\n' \
  "$threads" "$(wall "$work/peer" | median)" "$(wall "$work/peer" | range)" "$(cpu "$work/peer" | median)"
printf '| vexalon-render, `--lit --size 1920x1080` | the default scene, lit by default | %s | %s | %s | %s |\n' \
  "$threads" "$(wall "$work/lit" | median)" "$(wall "$work/lit" | range)" "$(cpu "$work/lit" | median)"
printf '\n%s runs; load before the runs %s\n' "$runs" "$(range <"$work/load")"
