#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# vexalon-render's lit pictures run as their users run them: the files against the lit
# renderer's own driver (tests/lit/lit_scene.cpp, which encodes the whole picture at once) and
# read back by an independent reader (OpenImageIO, for Debian's python3); the same bytes on
# every thread count and evaluation path; tiles joined into the whole; frames equal to the stills
# of their parameter files; and refusals.
# Usage: lit_cli_test.sh VEXALON_RENDER LIT_SCENE PART, PART one of pictures, layouts, tiles,
# animation, errors.
set -euo pipefail
RENDER=$(realpath "$1")
SCENE=$(realpath "$2")
PART=$3
HERE=$(cd "$(dirname "$0")" && pwd)
FILES=$HERE/../reference/lit_files.py
PNG_CHECK=$HERE/../reference/lit_png_check.py
# shellcheck source=cli_lib.sh
source "$HERE/cli_lib.sh"

# A lit parameter file: the [Vexalon_v1.1] keys $2.. up to "--", then the [Lighting] keys.
lit_key() {
  local file=$1 line
  shift
  printf '[Vexalon_v1.1]\r\n' >"$file"
  while (($# > 0)) && [ "$1" != -- ]; do
    printf '%s\r\n' "$1" >>"$file"
    shift
  done
  (($# > 0)) && shift
  printf '[Lighting]\r\nRenderer=Lit\r\n' >>"$file"
  for line in "$@"; do printf '%s\r\n' "$line" >>"$file"; done
}

oiio() { /usr/bin/python3 "$FILES" "$@" >/dev/null || fail "$*"; }

# The same scenes for vexalon-render (a parameter file) and the lit renderer's driver (keys).
declare -A PARAMS=(
  [turned]="RotateX=20.000000 RotateY=30.000000 -- Shadows=Hard"
  [soft]="RotateY=-25.000000 LightX=1.000000 -- Shadows=Soft Specular=0.800000 Shininess=60"
  [perspective]="RotateX=15.000000 RotateY=-30.000000 -- FieldOfView=50 Shadows=Off Fog=0.3"
  [transparent]="RotateX=20.000000 RotateY=30.000000 -- Shadows=Hard Background=Transparent"
  [shade]="4th-Dimension=0.150000 -- ColourFrom=Shade Background=Gradient Exposure=1"
)
declare -A KEYS=(
  [turned]="rotate=20,30,0 shadows=hard"
  [soft]="rotate=0,-25,0 light=1,1,-3 shadows=soft specular=0.8 shininess=60"
  [perspective]="rotate=15,-30,0 fov=50 shadows=off fog=0.3"
  [transparent]="rotate=20,30,0 shadows=hard background=transparent"
  [shade]="fourth=0.15 shadows=soft colour=shade background=gradient exposure=1"
)

scene_file() {
  # shellcheck disable=SC2086
  lit_key "$1.vxn" ${PARAMS[$1]}
}

# Each file against the driver's whole picture, and as OpenImageIO reads it.
pictures() {
  local name n size w h
  while read -r name size n; do
    scene_file "$name"
    w=${size%x*} h=${size#*x}
    "$RENDER" --params "$name.vxn" --size "$size" --supersample "$n" -o "$name.exr" 2>/dev/null
    "$RENDER" --params "$name.vxn" --size "$size" --supersample "$n" -o "$name.png" 2>/dev/null
    "$RENDER" --params "$name.vxn" --size "$size" --supersample "$n" --depth 16 \
      -o "$name-16.png" 2>/dev/null
    # shellcheck disable=SC2086
    "$SCENE" ${KEYS[$name]} width="$w" height="$h" supersample="$n" exr=driver.exr \
      png=driver.png
    # shellcheck disable=SC2086
    "$SCENE" ${KEYS[$name]} width="$w" height="$h" supersample="$n" depth=16 png=driver-16.png
    same "$name.exr" driver.exr
    same "$name.png" driver.png
    same "$name-16.png" driver-16.png
    oiio passes "$name.exr" "$w" "$h"
    ((n == 1)) || oiio coverage "$name.exr" "$n"
    if [ "$name" = transparent ]; then
      for bits in 8 16; do
        local png=$name.png
        ((bits == 16)) && png=$name-16.png
        /usr/bin/python3 "$PNG_CHECK" "$name.exr" "$png" "$bits" >/dev/null ||
          fail "$png against its passes"
      done
    else
      "$RENDER" --params "$name.vxn" --size "$size" --supersample "$n" -o "$name.bmp" 2>/dev/null
      oiio same-pixels "$name.bmp" "$name.png"
    fi
  done <<'CASES'
turned 72x54 1
soft 56x42 2
perspective 64x48 1
transparent 45x34 3
shade 48x36 2
CASES
  # --lit draws a file without the section, or the built-in scene, with the defaults.
  key plain.vxn RotateY=30.000000
  "$RENDER" --params plain.vxn --lit --size 64x48 -o plain.exr 2>/dev/null
  "$SCENE" rotate=0,30,0 shadows=soft width=64 height=48 exr=driver.exr
  same plain.exr driver.exr
  "$RENDER" --lit --size 64x48 -o default.png 2>rendered.log
  "$SCENE" shadows=soft width=64 height=48 png=driver.png
  same default.png driver.png
  grep -q '^Rendered 64 x 48 lit in ' rendered.log || fail "no summary: $(cat rendered.log)"
  # A pipe gets the same bytes: a PNG on standard output, an OpenEXR file (which the library
  # writes with a seek back to its table) through a named pipe.
  "$RENDER" --lit --size 64x48 -o /dev/stdout 2>/dev/null >piped.png
  same piped.png default.png
  "$RENDER" --lit --size 64x48 -o default.exr 2>/dev/null
  mkfifo fifo.exr
  # The reader is bounded and killed on a failed render, so that it never holds ctest's output.
  timeout 120 cat fifo.exr >piped.exr &
  local reader=$!
  if ! "$RENDER" --lit --size 64x48 -o fifo.exr 2>fifo.log; then
    kill "$reader" 2>/dev/null || true
    fail "the OpenEXR file into a named pipe failed: $(cat fifo.log)"
  fi
  wait "$reader" || fail "the named pipe's reader ended badly (status $?)"
  same piped.exr default.exr
  # --save-params keeps the renderer in force.
  "$RENDER" --params plain.vxn --lit --save-params saved.vxn
  grep -qxF $'Renderer=Lit\r' saved.vxn || fail "--lit --save-params wrote no Renderer=Lit"
  "$RENDER" --params saved.vxn --size 64x48 -o saved.exr 2>/dev/null
  same saved.exr plain.exr
}

# The same bytes on any thread count and on the scalar path, PNG and OpenEXR, several bands.
layouts() {
  scene_file soft
  scene_file transparent
  local name out
  for name in soft transparent; do
    for out in ref.exr ref.png; do
      "$RENDER" --params "$name.vxn" --size 57x43 --supersample 2 -o "$out" 2>/dev/null
    done
    for layout in 1:0 1:1 3:0 8:1 15:0; do
      for out in t.exr t.png; do
        VEXALON_SCALAR=${layout#*:} "$RENDER" --params "$name.vxn" --size 57x43 --supersample 2 \
          --threads "${layout%:*}" -o "$out" 2>/dev/null
        same "$out" "ref.${out#t.}"
      done
    done
  done
}

# Tiles joined are the whole picture, PNG (8 and 16 bits, RGBA) and OpenEXR; mixes are refused.
tiles() {
  scene_file turned
  scene_file transparent
  local name ext depth regions=(0,0,30,23 30,0,27,23 0,23,57,20)
  for name in turned transparent; do
    for ext in png exr; do
      for depth in 8 16; do
        [ "$ext" = exr ] && [ "$depth" = 16 ] && continue
        local s=(--params "$name.vxn" --size 57x43 --supersample 2 --depth "$depth")
        "$RENDER" "${s[@]}" -o "whole.$ext" 2>/dev/null
        local tiles=()
        for region in "${regions[@]}"; do
          "$RENDER" "${s[@]}" --region "$region" -o "t_$region.$ext" 2>/dev/null
          tiles+=("t_$region.$ext")
        done
        "$RENDER" --join -o "joined.$ext" "${tiles[@]}" 2>/dev/null
        same "joined.$ext" "whole.$ext"
        if [ "$ext" = exr ]; then
          oiio passes t_30,0,27,23.exr 27 23 30 0 57 43
        elif [ "$depth" = 8 ] && [ "$name" = turned ]; then
          "$RENDER" "${s[@]}" -o whole.bmp 2>/dev/null
          "$RENDER" --join -o joined.bmp "${tiles[@]}" 2>/dev/null
          same joined.bmp whole.bmp
        else
          refused "$name $depth-bit tiles into a BMP" --join -o joined.bmp "${tiles[@]}"
        fi
        rm -f t_* joined.*
      done
    done
  done
  # Mixes: lit and classic, two scenes (another palette), two N, a PNG and an OpenEXR tile,
  # OpenEXR tiles into a PNG and PNG tiles into an OpenEXR poster.
  local size=(--params turned.vxn --size 73x55)
  key classic.vxn RotateX=20.000000 RotateY=30.000000
  python3 -c "print('\n'.join(f'{n} {255 - n} {n // 2}' for n in range(256)))" >other.map
  "$RENDER" "${size[@]}" --region 0,0,40,55 -o left.png 2>/dev/null
  "$RENDER" "${size[@]}" --region 40,0,33,55 -o right.png 2>/dev/null
  "$RENDER" "${size[@]}" --region 0,0,40,55 -o left.exr 2>/dev/null
  "$RENDER" "${size[@]}" --region 40,0,33,55 -o right.exr 2>/dev/null
  "$RENDER" "${size[@]}" --palette other.map --region 40,0,33,55 -o right-other.png 2>/dev/null
  "$RENDER" "${size[@]}" --palette other.map --region 40,0,33,55 -o right-other.exr 2>/dev/null
  "$RENDER" "${size[@]}" --supersample 2 --region 40,0,33,55 -o right-2.png 2>/dev/null
  "$RENDER" --params classic.vxn --size 73x55 --region 40,0,33,55 -o right-classic.png 2>/dev/null
  "$RENDER" --params classic.vxn --size 73x55 --supersample 2 --region 40,0,33,55 \
    -o right-smooth.png 2>/dev/null
  "$RENDER" --join -o joined.png left.png right.png 2>/dev/null
  "$RENDER" "${size[@]}" -o whole.png 2>/dev/null
  same joined.png whole.png
  local case
  for case in "lit and classic:png left.png right-classic.png" \
    "lit and smooth:png left.png right-smooth.png" "two palettes:png left.png right-other.png" \
    "two palettes in OpenEXR:exr left.exr right-other.exr" "two N:png left.png right-2.png" \
    "PNG and OpenEXR:exr left.png right.exr" "PNG and OpenEXR:png left.exr right.png" \
    "OpenEXR into a PNG:png left.exr right.exr" "PNG into an OpenEXR:exr left.png right.png"; do
    local what=${case%%:*} rest=${case#*:}
    local poster=new.${rest%% *}
    # shellcheck disable=SC2086
    refused "$what" --join -o "$poster" ${rest#* }
    [ ! -e "$poster" ] || fail "$what: a poster was written"
  done
  # A damaged OpenEXR tile is refused, and nothing is written.
  head -c 3000 right.exr >cut.exr
  refused "a cut OpenEXR tile" --join -o new.exr left.exr cut.exr
  [ ! -e new.exr ] || fail "a cut tile: a poster was written"
}

# Every lit frame is the still of its saved parameter file: the [Lighting] numbers run from key
# to key; --lit draws classic keys lit; a classic key's frames stay classic.
animation() {
  lit_key a.vxn RotateY=0.000000 -- Shadows=Soft Specular=0.200000 Fog=0 FieldOfView=0 Exposure=0
  lit_key b.vxn RotateY=40.000000 -- Shadows=Soft Specular=0.900000 Fog=0.4 FieldOfView=40 \
    Exposure=-1
  mkdir frames params exr
  "$RENDER" --animate a.vxn b.vxn --frames 4 --size 48x36 --supersample 2 \
    -o frames/f_%d.png --save-params params/p_%d.vxn 2>/dev/null
  "$RENDER" --animate a.vxn b.vxn --frames 4 --size 48x36 --supersample 2 -o exr/f_%d.exr \
    2>/dev/null
  grep -qx $'Specular=0.4333333[0-9]*\r' params/p_1.vxn || fail "frame 1's Specular"
  grep -qx $'FieldOfView=13.33333[0-9]*\r' params/p_1.vxn || fail "frame 1's FieldOfView"
  for n in 0 1 2 3; do
    "$RENDER" --params "params/p_$n.vxn" --size 48x36 --supersample 2 -o still.png 2>/dev/null
    same "frames/f_$n.png" still.png
    "$RENDER" --params "params/p_$n.vxn" --size 48x36 --supersample 2 -o still.exr 2>/dev/null
    same "exr/f_$n.exr" still.exr
  done
  cmp -s frames/f_1.png frames/f_2.png && fail "the frames do not change"
  "$RENDER" --animate a.vxn b.vxn --frames 4 --size 48x36 --supersample 2 --frame-range 2-2 \
    --threads 1 -o alone_%d.png 2>/dev/null
  same alone_2.png frames/f_2.png
  # --lit draws classic keys with the lit renderer's defaults.
  key c.vxn RotateY=0.000000
  key d.vxn RotateY=40.000000
  "$RENDER" --animate c.vxn d.vxn --frames 2 --size 48x36 --lit -o lit_%d.exr \
    --save-params lit_%d.vxn 2>/dev/null
  "$RENDER" --params lit_1.vxn --size 48x36 -o still.exr 2>/dev/null
  same lit_1.exr still.exr
  # From a lit key to a classic one: the last frame is the classic key's picture.
  "$RENDER" --animate a.vxn c.vxn --frames 3 --size 48x36 -o mixed_%d.png 2>/dev/null
  "$RENDER" --params c.vxn --size 48x36 -o c.png 2>/dev/null
  same mixed_2.png c.png
  refused "a classic key's frames as OpenEXR" --animate a.vxn c.vxn --frames 3 --size 48x36 \
    -o bad_%d.exr
  [ -z "$(ls bad_* 2>/dev/null)" ] || fail "a refused animation wrote $(ls bad_*)"
}

# What a lit picture's files cannot hold, and what the lit renderer does not take: refused
# with a message, nothing written.
errors() {
  scene_file transparent
  key classic.vxn RotateY=30.000000
  local case
  while IFS='|' read -r what args; do
    # shellcheck disable=SC2086
    refused "$what" $args
    [ -z "$(ls -A | grep -E '^x')" ] || fail "$what: wrote $(ls -A | grep -E '^x')"
    grep -q "$(printf '%s' "${what#*: }")" out.log || fail "$what: $(cat out.log)"
  done <<'CASES'
transparent: BMP|--params transparent.vxn -o x.bmp
classic: OpenEXR|--params classic.vxn -o x.exr
classic smooth: OpenEXR|--params classic.vxn --supersample 2 -o x.exr
classic tile: OpenEXR|--params classic.vxn --region 0,0,10,10 -o x.exr
lit: edge-trace|--params transparent.vxn --edge-trace -o x.png
lit: BMP|--params transparent.vxn --depth 16 -o x.bmp
lit tile: OpenEXR|--params transparent.vxn --region 0,0,10,10 -o x.bmp
classic: depth|--params classic.vxn --depth 16 -o x.png
no format: tif|--lit -o x.tif
CASES
  # A refused picture writes no parameter file either.
  refused "a transparent BMP with --save-params" --params transparent.vxn -o x.bmp \
    --save-params x.vxn
  [ ! -e x.vxn ] || fail "a refused picture saved its parameters"
}

"$PART"
echo "$PART: passed"
