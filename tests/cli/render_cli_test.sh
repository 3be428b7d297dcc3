#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# vexalon-render's animations, tiles and joins, run as their users run them.
# Usage: render_cli_test.sh VEXALON_RENDER PART, PART one of animation, tiles, join,
# skip_existing, stop_signal, signals, outputs_that_are_inputs, threads_that_cannot_start,
# lighting.
set -euo pipefail
RENDER=$(realpath "$1")
PART=$2
# shellcheck source=cli_lib.sh
source "$(dirname "$0")/cli_lib.sh"

quick_keys() {
  key a.vxn Step=60 FineStep=6 MaxIterations=12 4th-Dimension=0.000000 RotateY=0.000000
  key b.vxn Step=60 FineStep=6 MaxIterations=16 4th-Dimension=0.250000 RotateY=30.000000 \
    i=-0.400000
  key c.vxn Step=80 FineStep=6 MaxIterations=12 4th-Dimension=-0.100000 RotateY=75.000000 \
    LightX=1.000000
}

animation() {
  quick_keys
  mkdir full alone smooth
  local frames=(--animate a.vxn b.vxn c.vxn --frames 7 --size 64x48)
  "$RENDER" "${frames[@]}" -o full/f_%02d.png --save-params full/p_%02d.vxn 2>full.log
  [ "$(ls full/f_*.png | wc -l)" -eq 7 ] || fail "a full run wrote $(ls full) "
  [ "$(grep -c '^Frame .* rendered in ' full.log)" -eq 7 ] || fail "not one line per frame"

  # On a terminal one line, rewritten: the frame, its share, the last frame's time, the time left.
  script -qec "'$RENDER' ${frames[*]} -o tty_%d.png" /dev/null >tty.log
  for text in 'Frame 1 of 7 (number 0): 0%' 'Frame 7 of 7 (number 6)' ', last frame ' ' left'; do
    grep -qF "$text" tty.log || fail "the terminal shows no '$text'"
  done
  grep -q 'Rendered 7 of 7 frames of 64 x 48 in ' tty.log || fail "the terminal shows no summary"
  [ "$(tr -cd '\n' <tty.log | wc -c)" -eq 1 ] || fail "the terminal got more than one line"

  # Frames alone, in ranges, on one thread, are the full run's files.
  "$RENDER" "${frames[@]}" -o alone/f_%02d.png --frame-range 3-3 2>/dev/null
  "$RENDER" "${frames[@]}" -o alone/f_%02d.png --frame-range 5-6 --threads 1 2>/dev/null
  [ "$(ls alone)" = "$(printf 'f_03.png\nf_05.png\nf_06.png')" ] || fail "ranges wrote $(ls alone)"
  for n in 03 05 06; do same alone/f_$n.png full/f_$n.png; done

  # The end frames are the keys' stills; a frame's parameter file holds that key.
  "$RENDER" --params a.vxn --size 64x48 -o a.png 2>/dev/null
  "$RENDER" --params c.vxn --size 64x48 -o c.png 2>/dev/null
  same full/f_00.png a.png
  same full/f_06.png c.png
  "$RENDER" --params full/p_06.vxn --size 64x48 -o p6.png 2>/dev/null
  same p6.png c.png

  # The still of a saved frame file is that frame, also where a value needs more than six
  # decimals to come back the same.
  grep -qE '=-?[0-9]+\.[0-9]{7,}' full/p_0[1-5].vxn || fail "no frame value needs seven decimals"
  for n in 01 02 03 04 05; do
    "$RENDER" --params full/p_$n.vxn --size 64x48 -o still.png 2>/dev/null
    same still.png full/f_$n.png
  done

  # BMP frames; a smooth run meets the same end frames; a pattern with a literal %.
  "$RENDER" "${frames[@]}" -o 'smooth/f_%d%%.bmp' --smooth 2>/dev/null
  "$RENDER" --params a.vxn --size 64x48 -o a.bmp 2>/dev/null
  same 'smooth/f_0%.bmp' a.bmp
  [ -f 'smooth/f_6%.bmp' ] || fail "the smooth run wrote $(ls smooth)"

  # Mistakes write nothing.
  mkdir bad
  refused "one key" --animate a.vxn --frames 3 -o bad/f_%d.png
  refused "no frame number" --animate a.vxn b.vxn --frames 3 -o bad/f.png
  refused "two frame numbers" --animate a.vxn b.vxn --frames 3 -o bad/f_%d_%d.png
  refused "past the end" --animate a.vxn b.vxn --frames 3 -o bad/f_%d.png --frame-range 1-3
  refused "missing key" --animate a.vxn b.vxn missing.vxn --frames 3 -o bad/f_%d.png
  [ -z "$(ls bad)" ] || fail "a refused run wrote $(ls bad)"

  # A frame that cannot be written ends the run with exit status 1.
  local status=0
  "$RENDER" "${frames[@]}" -o missing/f_%02d.png >out.log 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "an unwritable frame: exit status $status, not 1"
  grep -q 'missing/f_00.png' out.log || fail "an unwritable frame: no message naming it"
}

# The picture and its tiles, cut along these columns and rows (the picture's own edges given).
tiles_join_to_whole() {
  local params=$1 columns=$2 rows=$3
  "$RENDER" --params "$params" --size 61x47 -o whole.png 2>/dev/null
  "$RENDER" --params "$params" --size 61x47 -o whole.bmp 2>/dev/null
  local tiles=() x0 y0 x1 y1
  local -a cs=($columns) rs=($rows)
  for ((i = 0; i + 1 < ${#cs[@]}; i++)); do
    for ((j = 0; j + 1 < ${#rs[@]}; j++)); do
      x0=${cs[i]} x1=${cs[i + 1]} y0=${rs[j]} y1=${rs[j + 1]}
      "$RENDER" --params "$params" --size 61x47 --region "$x0,$y0,$((x1 - x0)),$((y1 - y0))" \
        -o "tile_${i}_$j.png" 2>/dev/null
      tiles+=("tile_${i}_$j.png")
    done
  done
  "$RENDER" --join -o joined.png "${tiles[@]}" 2>/dev/null
  same joined.png whole.png
  "$RENDER" --join -o joined.bmp "${tiles[@]}" 2>/dev/null
  same joined.bmp whole.bmp
  rm -f tile_*.png joined.*
}

tiles() {
  key blocks1.vxn Step=60 FineStep=6
  key blocks3.vxn Step=60 FineStep=6 HorizontalResolution=3 VerticalResolution=3
  key blocks25.vxn Step=60 FineStep=6 HorizontalResolution=2 VerticalResolution=5
  for params in blocks1.vxn blocks3.vxn blocks25.vxn; do
    tiles_join_to_whole "$params" "0 61" "0 47"
    tiles_join_to_whole "$params" "0 30 61" "0 24 47"  # a 2 x 2 grid
    tiles_join_to_whole "$params" "0 7 37 61" "0 1 47"
    tiles_join_to_whole "$params" "0 1 59 60 61" "0 23 46 47"
  done
  refused "edge trace" --size 61x47 --edge-trace --region 0,0,10,10 -o t.png
  refused "beyond the picture" --size 61x47 --region 50,0,12,10 -o t.png
  [ ! -e t.png ] || fail "a refused tile was written"
}

join() {
  key p.vxn Step=60 FineStep=6
  printf '0 0 0\r\n255 0 0\r\n' >red.map
  local size=(--params p.vxn --size 40x30)
  "$RENDER" "${size[@]}" --region 0,0,20,30 -o left.png 2>/dev/null
  "$RENDER" "${size[@]}" --region 20,0,20,30 -o right.png 2>/dev/null
  "$RENDER" "${size[@]}" --region 19,0,21,30 -o wide_right.png 2>/dev/null
  "$RENDER" "${size[@]}" --region 21,0,19,30 -o narrow_right.png 2>/dev/null
  "$RENDER" "${size[@]}" --palette red.map --region 20,0,20,30 -o red_right.png 2>/dev/null
  "$RENDER" --params p.vxn --size 40x31 --region 20,0,20,30 -o other_right.png 2>/dev/null
  "$RENDER" "${size[@]}" -o whole.png 2>/dev/null
  "$RENDER" "${size[@]}" -o whole.bmp 2>/dev/null
  head -c 300 right.png >cut_right.png
  cp right.png damaged_right.png
  printf 'x' | dd of=damaged_right.png bs=1 seek=$(($(stat -c %s right.png) - 30)) conv=notrunc \
    2>/dev/null
  "$RENDER" --join -o poster.png left.png right.png 2>/dev/null
  same poster.png whole.png

  printf 'old poster' >kept.png
  for case in "overlap:left.png wide_right.png" "gap:left.png narrow_right.png" \
    "twice:left.png right.png right.png" "one missing:left.png" \
    "palette:left.png red_right.png" "size:left.png other_right.png" \
    "no tile:left.png whole.png" "bmp:left.png whole.bmp" "text:left.png p.vxn" \
    "missing:left.png nothing.png" "cut:left.png cut_right.png" \
    "damaged:left.png damaged_right.png"; do
    refused "${case%%:*}" --join -o kept.png ${case#*:}
    [ "$(cat kept.png)" = "old poster" ] || fail "${case%%:*}: the poster was written"
    refused "${case%%:*}" --join -o new.png ${case#*:}
    [ ! -e new.png ] || fail "${case%%:*}: a new poster was written"
  done

  # A poster that is one of its tiles, by its name, a link or a second name of the file.
  cp right.png own_right.png
  ln -s own_right.png link_right.png
  ln own_right.png hard_right.png
  for poster in own_right.png link_right.png hard_right.png ./own_right.png; do
    refused "poster $poster is a tile" --join -o "$poster" left.png own_right.png
    same own_right.png right.png
  done

  # Tiles whose headers claim more rows than they hold: lying.png 65535 x 65535 pixels in 1 KB,
  # short.png and short_smooth.png as many bytes of image data as such rows could pack into, but
  # few rows. Each is refused quickly into a file, a device or a pipe (a BMP's rows are kept
  # until the last): no memory taken for the rows claimed, no byte to the pipe's reader.
  python3 - <<'PY'
import struct, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
def tile(name, width, height, colour, data, extra=b""):
    text = b"Vexalon tile\0region 0,0,%d,%d of %dx%d" % (width, height, width, height) + extra
    palette = chunk(b"PLTE", bytes(768)) if colour == 3 else b""
    open(name, "wb").write(
        b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0))
        + chunk(b"oFFs", struct.pack(">iiB", 0, 0, 0)) + chunk(b"tEXt", text) + palette
        + chunk(b"IDAT", data) + chunk(b"IEND", b""))
tile("lying.png", 65535, 65535, 3, zlib.compress(bytes(65535 * 8)))
tile("short.png", 65535, 8192, 3, zlib.compress(bytes(600000), 0))
tile("short_smooth.png", 20000, 8192, 2, zlib.compress(bytes(600000), 0), b" supersample 2")
PY
  ln -s /dev/null null.bmp
  mkfifo pipe.png fifo.bmp
  local status=0 tile poster got limit=400000
  # A sanitizer build reserves terabytes of address space at start and cannot run under the
  # limit: there the refusals are checked without it.
  [[ -n ${VEXALON_SANITIZED:-} ]] && limit=unlimited
  for tile in lying.png short.png short_smooth.png; do
    for poster in new.png new.bmp null.bmp fifo.bmp; do
      exec 3<>fifo.bmp  # the pipe's reader, which never waits for a writer
      status=0
      (ulimit -v "$limit" && exec timeout 10 "$RENDER" --join -o "$poster" "$tile") >out.log 2>&1 ||
        status=$?
      got=$({ dd iflag=nonblock bs=65536 count=1 <&3 2>/dev/null || true; } | wc -c)
      exec 3>&-
      [ "$status" -eq 2 ] || fail "$tile into $poster: exit status $status ($(cat out.log))"
      grep -q '^vexalon-render: ' out.log || fail "$tile into $poster: no message"
      [ "$got" -eq 0 ] || fail "$tile into $poster: the pipe's reader got $got bytes of a poster"
    done
  done
  status=0
  timeout 10 "$RENDER" --join -o new.png left.png pipe.png >out.log 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "a pipe as a tile: exit status $status, not 2"
  [ -z "$(ls -A | grep -E '^new\.png')" ] || fail "a refused join left $(ls -A | grep new)"

  # A BMP poster into a pipe, which cannot seek: the same bytes in order.
  ln -s /dev/stdout to_pipe.bmp
  "$RENDER" --join -o to_pipe.bmp left.png right.png 2>/dev/null | cat >from_pipe.bmp
  same from_pipe.bmp whole.bmp
}

# For the interrupted runs: the reference frames in ref/, and an 8-frame animation into run/
# on one thread, started in the background (its pid in pid) and waited for until its second
# frame exists. Sets frames to the animation's options.
start_interrupted_run() {
  key a.vxn 4th-Dimension=0.000000
  key b.vxn 4th-Dimension=0.200000 RotateX=20.000000
  frames=(--animate a.vxn b.vxn --frames 8 --size 320x240)
  mkdir ref run
  "$RENDER" "${frames[@]}" -o ref/f_%d.png 2>/dev/null
  "$RENDER" "${frames[@]}" -o run/f_%d.png --threads 1 2>run.log &
  pid=$!
  local waited=0
  while [ ! -e run/f_1.png ]; do
    sleep 0.05
    waited=$((waited + 1))
    [ "$waited" -lt 2400 ] || fail "no second frame within two minutes"
  done
}

# A run killed in the middle of a frame leaves only complete frames; a second run with
# --skip-existing renders the rest and leaves the others.
skip_existing() {
  start_interrupted_run
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
  local written
  written=$(ls run | grep -c '^f_[0-9]\.png$' || true)
  [ "$written" -lt 8 ] || fail "the run ended before it was killed"
  for frame in run/f_*.png; do same "$frame" "ref/${frame#run/}"; done
  ls -li --time-style=full-iso run/f_*.png >before.txt

  "$RENDER" "${frames[@]}" -o run/f_%d.png --skip-existing 2>rerun.log
  for n in 0 1 2 3 4 5 6 7; do same run/f_$n.png ref/f_$n.png; done
  ls -li --time-style=full-iso $(awk '{print $NF}' before.txt) >after.txt
  cmp -s before.txt after.txt || fail "--skip-existing rewrote a frame"
  [ "$(grep -c ' skipped: ' rerun.log)" -eq "$written" ] || fail "skipped frames not reported"
}

# A run that a scheduler cancels (SIGTERM) stops at its next poll: the frames it finished are
# written whole, no temporary file stays, and it ends by the signal.
stop_signal() {
  start_interrupted_run
  local status=0
  kill -TERM "$pid"
  wait "$pid" || status=$?
  [ "$status" -eq 143 ] || fail "the cancelled run ended with status $status, not by SIGTERM"
  grep -q 'stopped by a signal' run.log || fail "the cancelled run did not say why it stopped"
  local stray
  stray=$(ls -A run | grep -v '^f_[0-9]\.png$' || true)
  [ -z "$stray" ] || fail "the cancelled run left $stray"
  [ "$(ls run | wc -l)" -lt 8 ] || fail "the run ended before it was cancelled"
  for frame in run/f_*.png; do same "$frame" "ref/${frame#run/}"; done
  "$RENDER" "${frames[@]}" -o run/f_%d.png --skip-existing 2>/dev/null
  for n in 0 1 2 3 4 5 6 7; do same run/f_$n.png ref/f_$n.png; done
}

# Whether the process has a handler for the signal (by number).
catching() {
  local mask
  mask=$(awk '/^SigCgt/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && (((16#$mask >> ($2 - 1)) & 1))
}

# Stills, tiles, joins and parameter files stop at once at SIGTERM, SIGINT or SIGHUP, however
# long a single pixel takes, and leave no temporary file; an animation stops at its next poll
# within the frame, and a second signal ends it at once. A signal inherited as ignored (nohup)
# stays ignored.
signals() {
  key heavy.vxn Step=65535 FineStep=65535 MaxIterations=65535
  key heavy2.vxn Step=65535 FineStep=65535 MaxIterations=65535 RotateY=10.000000
  mkdir out
  local runs=(
    "--params heavy.vxn --size 64x48 -o out/still.png"
    "--params heavy.vxn --size 64x48 --edge-trace -o out/still.bmp"
    "--params heavy.vxn --size 64x48 --region 0,0,32,48 -o out/tile.png"
    "--animate heavy.vxn heavy2.vxn --frames 3 --size 64x48 -o out/f_%d.png"
    "--animate heavy.vxn heavy2.vxn --frames 3 --size 64x48 --edge-trace -o out/f_%d.png"
  )
  local run threads signal threads_signal pid
  for run in "${runs[@]}"; do
    for threads_signal in "1 TERM" "3 INT" "1 HUP"; do
      read -r threads signal <<<"$threads_signal"
      # A background job of a script starts with SIGINT ignored: give it the default back.
      env --default-signal=INT "$RENDER" $run --threads $threads 2>/dev/null &
      pid=$!
      until catching "$pid" "$(kill -l $signal)" || ! kill -0 "$pid" 2>/dev/null; do sleep 0.01; done
      sleep 0.1
      kill -$signal "$pid"
      ended_within "$pid" 10
      [ "$ended" -eq $((128 + $(kill -l $signal))) ] ||
        fail "$run on $threads threads: SIG$signal gave status $ended"
      [ -z "$(ls -A out)" ] || fail "$run: SIG$signal left $(ls -A out)"
    done
  done

  # Under nohup a hang-up changes nothing: the run writes every frame.
  quick_keys
  env --ignore-signal=HUP "$RENDER" --animate a.vxn b.vxn --frames 40 --size 160x120 \
    --threads 1 -o out/f_%02d.png 2>/dev/null &
  pid=$!
  while [ ! -e out/f_00.png ] && kill -0 "$pid" 2>/dev/null; do sleep 0.01; done
  kill -HUP "$pid"
  ended_within "$pid" 60
  [ "$ended" -eq 0 ] || fail "a hang-up under nohup gave status $ended"
  [ "$(ls out | wc -l)" -eq 40 ] || fail "a hang-up under nohup left $(ls out)"
}

# An output that is one of the inputs, by its name or another, is refused and the input kept;
# so is a picture that is its own parameter file, of a still or of a frame.
outputs_that_are_inputs() {
  quick_keys
  printf '0 0 0\r\n255 0 0\r\n' >red.map
  ln -s a.vxn link.vxn
  ln b.vxn hb_1.vxn
  cp a.vxn a_0.vxn
  cp -p a.vxn a.orig
  cp -p b.vxn b.orig
  for case in "-o:--params a.vxn -o a.vxn" "link:--params a.vxn -o link.vxn" \
    "save-params:--params a.vxn --save-params ./a.vxn" \
    "palette:--palette red.map -o red.map" \
    "key picture:--animate a_0.vxn b.vxn --frames 3 --size 8x8 -o a_%d.vxn" \
    "key parameters:--animate b.vxn a_0.vxn --frames 3 --save-params a_%d.vxn" \
    "second name:--animate a.vxn b.vxn --frames 3 --save-params hb_%d.vxn" \
    "picture is parameters:-o same.png --save-params same.png" \
    "by another name:-o same.png --save-params ./same.png" \
    "frame is parameters:--animate a.vxn b.vxn --frames 12 -o f_%d.png --save-params f_%02d.png"; do
    refused "${case%%:*}" ${case#*:}
  done
  [ -z "$(ls -A | grep -E '^(same|f_)')" ] || fail "a refused run wrote $(ls -A | grep -E '^(same|f_)')"
  same a.vxn a.orig
  same b.vxn b.orig
  same a_0.vxn a.orig
  [ "$(cat red.map)" = "$(printf '0 0 0\r\n255 0 0\r\n')" ] || fail "the palette was overwritten"
}

# A thread that the system cannot start (a process limit, an address space that the threads'
# stacks would fill) leaves its work to the others: the same files, exit status 0, no temporary
# file left, never an abort; 1024 threads in 3 GB may instead end with a message and status 2.
# The picture's own memory comes before the threads': a picture that fits the address space
# renders, smooth or indexed. A process limit is set for an unprivileged user (root passes it).
# Each case: the limit ("v KB" of address space, "u N" processes), then the options, @ the
# output folder.
threads_that_cannot_start() {
  key quick.vxn Step=20 FineStep=2 MaxIterations=6
  quick_keys
  chmod go+rx .
  local limit options status
  while IFS='|' read -r limit options; do
    rm -rf ref lim && mkdir ref lim && chmod 777 lim
    # shellcheck disable=SC2086
    "$RENDER" ${options//@/ref} >/dev/null 2>&1 || fail "$options: no reference"
    set -- ${options//@/lim}
    status=0
    case $limit in
    v*) (ulimit -v "${limit#v }" && exec "$RENDER" "$@") >out.log 2>&1 || status=$? ;;
    u*)
      if [ "$(id -u)" -ne 0 ]; then
        echo "skipped as no root: $limit $options"
        continue
      fi
      setpriv --reuid=65534 --regid=65534 --clear-groups \
        bash -c 'ulimit -u "$1" && exec "${@:2}"' _ "${limit#u }" "$RENDER" "$@" >out.log 2>&1 ||
        status=$?
      ;;
    esac
    if [ "$status" -eq 2 ] && [[ $options == *"--threads 1024"* ]]; then
      grep -q '^vexalon-render: ' out.log || fail "$limit $options: no message"
      continue
    fi
    [ "$status" -eq 0 ] || fail "$limit $options: exit status $status ($(cat out.log))"
    [ "$(ls -A lim)" = "$(ls -A ref)" ] || fail "$limit $options: wrote $(ls -A lim)"
    for file in ref/*; do same "$file" "lim/${file#ref/}"; done
  done <<'CASES'
v 3000000|--threads 1024 --size 64x48 -o @/many.png
v 600000|--params quick.vxn --size 1920x1080 --supersample 3 --threads 64 -o @/smooth.png
v 600000|--params quick.vxn --size 5760x3240 --threads 64 -o @/indexed.png
u 12|--params quick.vxn --size 640x480 --supersample 2 --threads 2 -o @/x.png
u 4|--params quick.vxn --size 320x240 --supersample 2 -o @/x.png
u 8|--params quick.vxn --size 320x240 -o @/x.png
u 8|--animate a.vxn b.vxn --frames 3 --size 64x48 --supersample 2 -o @/f%d.png
u 8|--animate a.vxn b.vxn --frames 3 --size 64x48 -o @/f%d.bmp --save-params @/p%d.vxn
u 1|--animate a.vxn b.vxn --frames 2 --size 64x48 -o @/f%d.png
u 3|--lit --size 160x120 --supersample 2 -o @/lit.exr
u 3|--mesh 40 -o @/mesh.stl
CASES
}

# A parameter file's [Lighting] section travels with its values: --save-params writes it back,
# a classic file gets none, animation frames carry it from key to key, and a bad value is
# refused with a message that names its key.
lighting() {
  key classic.vxn Step=60 FineStep=6 MaxIterations=12
  cp classic.vxn lit.vxn
  printf '[Lighting]\r\nRenderer=Lit\r\nshadows=hard\r\nFog=0.2\r\n' >>lit.vxn
  "$RENDER" --params classic.vxn --save-params classic-again.vxn
  grep -q 'Lighting' classic-again.vxn && fail "a classic file got a [Lighting] section"
  "$RENDER" --params lit.vxn --save-params lit-again.vxn
  for line in '[Lighting]' Renderer=Lit Shadows=Hard Fog=0.200000 Softness=0.500000; do
    grep -qxF "$line"$'\r' lit-again.vxn || fail "the saved file has no line $line"
  done
  "$RENDER" --params lit-again.vxn --save-params lit-twice.vxn
  same lit-twice.vxn lit-again.vxn

  # Frames between a key with fog and one without: the fog halves, the choices are the first
  # key's up to the last frame.
  "$RENDER" --animate lit.vxn classic.vxn --frames 3 --save-params p_%d.vxn
  grep -qxF $'Fog=0.100000\r' p_1.vxn || fail "the middle frame's fog is not 0.1"
  grep -qxF $'Shadows=Hard\r' p_1.vxn || fail "the middle frame's shadows are not the first key's"
  grep -q 'Lighting' p_2.vxn && fail "the last frame, the classic key, got a [Lighting] section"

  cp classic.vxn bad.vxn
  printf '[Lighting]\r\nSoftness=2\r\n' >>bad.vxn
  refused "a bad lighting value" --params bad.vxn --save-params bad-again.vxn
  grep -qF '"bad.vxn": Softness=2 is not a number from 0 to 1' out.log ||
    fail "the message does not name the key: $(cat out.log)"
  [ ! -e bad-again.vxn ] || fail "a refused file was saved"
}

"$PART"
echo "$PART: passed"
