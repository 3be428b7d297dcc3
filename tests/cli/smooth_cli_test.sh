#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# vexalon-render's smooth pictures (--supersample) run as their users run them: compared with an
# independent computation from the N-times indexed picture, the same bytes on every thread count
# and evaluation path, tiles joined into the whole, animation frames equal to their stills, and
# refusals.
# Usage: smooth_cli_test.sh VEXALON_RENDER PART, PART one of pictures, layouts, tiles,
# animation, errors.
set -euo pipefail
RENDER=$(realpath "$1")
PART=$2
REFERENCE=$(realpath "$(dirname "$0")/../reference/smooth_picture.py")
# shellcheck source=cli_lib.sh
source "$(dirname "$0")/cli_lib.sh"

scenes() {
  key plain.vxn Step=60 FineStep=6
  key blocks.vxn Step=60 FineStep=6 HorizontalResolution=3 VerticalResolution=2 RotateY=40.000000
  key turned.vxn Step=80 FineStep=8 MaxIterations=14 4th-Dimension=0.200000 RotateX=30.000000 \
    LightX=1.000000
  # Entry 7 has the background's colour: the edge trace reads it back as background.
  python3 -c "
for n in range(256):
    print(*((255, 255, 255) if n in (0, 7) else (n, (n * 7) % 256, 255 - n)))" >odd.map
}

# Each smooth picture against the reference computed from the N-times indexed picture.
pictures() {
  scenes
  local n size params extra w h
  while read -r n size params extra; do
    w=${size%x*} h=${size#*x}
    # shellcheck disable=SC2086
    "$RENDER" --params "$params" --size "$((n * w))x$((n * h))" $extra -o samples.png 2>/dev/null
    for out in smooth.png smooth16.png smooth.bmp; do
      local depth=8
      [ "$out" = smooth16.png ] && depth=16
      # shellcheck disable=SC2086
      "$RENDER" --params "$params" --size "$size" --supersample "$n" --depth "$depth" $extra \
        -o "$out" 2>/dev/null
      python3 "$REFERENCE" samples.png "$n" "$out" >ref.log ||
        fail "$params $size N=$n $extra $out: $(cat ref.log)"
    done
  done <<'CASES'
1 40x30 plain.vxn
2 48x36 plain.vxn --palette odd.map
3 33x25 blocks.vxn
4 20x15 turned.vxn --palette odd.map
8 9x7 blocks.vxn
2 40x30 turned.vxn --edge-trace --palette odd.map
3 25x19 plain.vxn --edge-trace --min-subdivision 3
CASES
  # One sample a pixel gives the palette's colours, for 16 bits as well (c becomes 257 c).
  "$RENDER" --params plain.vxn --size 40x30 --palette odd.map -o indexed.png 2>/dev/null
  "$RENDER" --params plain.vxn --size 40x30 --palette odd.map --supersample 1 --depth 16 \
    -o one16.png 2>/dev/null
  python3 "$REFERENCE" indexed.png 1 one16.png >ref.log || fail "N=1 at 16 bits: $(cat ref.log)"
}

# The same bytes on any thread count, the scalar path and the vector path, and a large picture
# of several bands.
layouts() {
  scenes
  for extra in "" "--edge-trace" "--edge-trace --min-subdivision 2 --palette odd.map"; do
    # shellcheck disable=SC2086
    "$RENDER" --params turned.vxn --size 203x151 --supersample 3 $extra -o ref.png 2>/dev/null
    for threads in 1 4 15; do
      # shellcheck disable=SC2086
      "$RENDER" --params turned.vxn --size 203x151 --supersample 3 $extra --threads "$threads" \
        -o t.png 2>/dev/null
      same t.png ref.png
      # shellcheck disable=SC2086
      VEXALON_SCALAR=1 "$RENDER" --params turned.vxn --size 203x151 --supersample 3 $extra \
        --threads "$threads" -o t.png 2>/dev/null
      same t.png ref.png
    done
  done
  # The colouring and the encoding keep to the threads asked for and to the processors the process
  # may use: N evaluating threads, the main thread, the one that finishes the bands and N - 1
  # helping it, at most (one thread for N = 1). The counts are sampled while the picture renders.
  local limit prefix threads pid most n
  while IFS='|' read -r limit prefix threads; do
    # shellcheck disable=SC2086
    $prefix "$RENDER" --params turned.vxn --size 400x300 --supersample 3 $threads -o t.png \
      2>/dev/null &
    pid=$! most=0
    while kill -0 "$pid" 2>/dev/null; do
      n=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
      [ "${n:-0}" -gt "$most" ] && most=$n
      sleep 0.002
    done
    wait "$pid" || fail "$prefix $threads: the picture failed"
    [ "$most" -le "$limit" ] || fail "$prefix $threads: $most threads at once, not at most $limit"
  done <<'CASES'
2|env|--threads 1
7|env|--threads 3
2|taskset -c 0|
CASES

  # Many bands of samples: the bands' seams are invisible to the reference.
  "$RENDER" --params blocks.vxn --size 1400x40 --supersample 4 -o wide.png 2>/dev/null
  "$RENDER" --params blocks.vxn --size 5600x160 -o samples.png 2>/dev/null
  python3 "$REFERENCE" samples.png 4 wide.png >ref.log || fail "a wide picture: $(cat ref.log)"
}

# Smooth tiles joined are the whole smooth picture; mixed tiles are refused.
tiles() {
  scenes
  local size=(--params blocks.vxn --size 61x47)
  for depth in 8 16; do
    local s=(--supersample 3 --depth "$depth")
    "$RENDER" "${size[@]}" "${s[@]}" -o whole.png 2>/dev/null
    local tiles=()
    for region in 0,0,30,24 30,0,31,24 0,24,30,23 30,24,31,23; do
      "$RENDER" "${size[@]}" "${s[@]}" --region "$region" -o "t_$region.png" 2>/dev/null
      tiles+=("t_$region.png")
    done
    "$RENDER" --join -o joined.png "${tiles[@]}" 2>/dev/null
    same joined.png whole.png
    if [ "$depth" = 8 ]; then
      "$RENDER" "${size[@]}" "${s[@]}" -o whole.bmp 2>/dev/null
      "$RENDER" --join -o joined.bmp "${tiles[@]}" 2>/dev/null
      same joined.bmp whole.bmp
    else
      refused "16-bit tiles into a BMP" --join -o joined.bmp "${tiles[@]}"
    fi
    rm -f t_*.png joined.*
  done
  "$RENDER" "${size[@]}" --supersample 2 --region 0,0,30,47 -o left2.png 2>/dev/null
  "$RENDER" "${size[@]}" --supersample 2 --region 30,0,31,47 -o right2.png 2>/dev/null
  "$RENDER" "${size[@]}" --supersample 3 --region 30,0,31,47 -o right3.png 2>/dev/null
  "$RENDER" "${size[@]}" --supersample 2 --depth 16 --region 30,0,31,47 -o right16.png \
    2>/dev/null
  "$RENDER" "${size[@]}" --region 30,0,31,47 -o right_indexed.png 2>/dev/null
  "$RENDER" "${size[@]}" --supersample 2 --palette odd.map --region 30,0,31,47 -o right_odd.png \
    2>/dev/null
  "$RENDER" --join -o joined.png left2.png right2.png 2>/dev/null
  "$RENDER" "${size[@]}" --supersample 2 -o whole2.png 2>/dev/null
  same joined.png whole2.png
  # Tiles of 1.3 record no palette: they join as before, but not with tiles that record theirs.
  for tile in left2 right2; do
    python3 -c "
import sys
data = open('$tile.png', 'rb').read()
at = data.index(b'PLTE') - 4
size = int.from_bytes(data[at:at + 4], 'big')
open('old_$tile.png', 'wb').write(data[:at] + data[at + 12 + size:])"
  done
  "$RENDER" --join -o joined.png old_left2.png old_right2.png 2>/dev/null
  same joined.png whole2.png
  for case in "indexed:left2.png right_indexed.png" "N:left2.png right3.png" \
    "depth:left2.png right16.png" "a smooth still:left2.png whole2.png" \
    "palette:left2.png right_odd.png" "a tile of 1.3:left2.png old_right2.png"; do
    refused "${case%%:*}" --join -o new.png ${case#*:}
    [ ! -e new.png ] || fail "${case%%:*}: a poster was written"
  done
}

# Every smooth frame is the smooth still of its saved parameter file.
animation() {
  key a.vxn Step=60 FineStep=6 MaxIterations=12 RotateY=0.000000
  key b.vxn Step=60 FineStep=6 MaxIterations=16 4th-Dimension=0.250000 RotateY=30.000000
  mkdir frames params
  "$RENDER" --animate a.vxn b.vxn --frames 4 --size 48x36 --supersample 3 --depth 16 \
    -o frames/f_%d.png --save-params params/p_%d.vxn 2>/dev/null
  for n in 0 1 2 3; do
    "$RENDER" --params "params/p_$n.vxn" --size 48x36 --supersample 3 --depth 16 -o still.png \
      2>/dev/null
    same "frames/f_$n.png" still.png
  done
  "$RENDER" --animate a.vxn b.vxn --frames 4 --size 48x36 --supersample 3 --depth 16 \
    --frame-range 2-2 --threads 1 -o alone_%d.png 2>/dev/null
  same alone_2.png frames/f_2.png
}

errors() {
  scenes
  for args in "--supersample 0" "--supersample 9" "--supersample x" "--supersample 2 --depth 12" \
    "--depth 16" "--supersample 8 --size 8192x100" \
    "--supersample 2 --size 100x32768" "--supersample 2 --edge-trace --region 0,0,2,2" \
    "--animate a.vxn b.vxn --frames 2 --supersample 9 -o f%d.png"; do
    # shellcheck disable=SC2086
    refused "$args" $args -o x.png
    [ -z "$(ls -A | grep -E '^x\.')" ] || fail "$args: a picture was written"
  done
  refused "16 bits in a BMP" --supersample 2 --depth 16 -o x.bmp
  [ ! -e x.bmp ] || fail "a 16-bit BMP was written"
  "$RENDER" --supersample 8 --size 8191x10 --params plain.vxn -o edge.png 2>/dev/null ||
    fail "an 8-times picture of 65528 samples a row was refused"

  # A smooth picture is written as it renders: a stop signal removes the file being written.
  mkdir stopped
  "$RENDER" --size 4000x3000 --supersample 4 --threads 2 -o stopped/s.png 2>/dev/null &
  local pid=$! status=0
  for _ in $(seq 200); do
    [ -n "$(ls -A stopped)" ] && break
    sleep 0.05
  done
  [ -n "$(ls -A stopped)" ] || fail "no temporary file while the smooth picture renders"
  kill -TERM "$pid"
  wait "$pid" || status=$?
  [ "$status" -eq 143 ] || fail "the stopped smooth picture ended with $status, not by SIGTERM"
  [ -z "$(ls -A stopped)" ] || fail "a stopped smooth picture left $(ls -A stopped)"
}

"$PART"
echo "$PART: passed"
