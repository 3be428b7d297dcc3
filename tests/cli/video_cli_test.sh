#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# vexalon-render's videos through Debian's ffmpeg, run as their users run them: what ffprobe
# reports, every decoded frame against its PNG (tests/reference/video_frames.py), the video of
# the frame files, odd sizes, frame rates and qualities, names ffmpeg must not misread,
# mistakes, an ffmpeg that fails or is missing, and stop signals.
# Usage: video_cli_test.sh VEXALON_RENDER PART, PART one of frames, sizes, names, errors,
# failures, stop_signal, skip_existing.
set -euo pipefail
RENDER=$(realpath "$1")
PART=$2
REFERENCE=$(realpath "$(dirname "$0")/../reference/video_frames.py")
FFMPEG=$(command -v ffmpeg) || { echo "video_cli_test: needs Debian's ffmpeg package" >&2; exit 1; }
# shellcheck source=cli_lib.sh
source "$(dirname "$0")/cli_lib.sh"

quick_keys() {
  key a.vxn Step=60 FineStep=6 MaxIterations=12 4th-Dimension=0.000000 RotateY=0.000000
  key b.vxn Step=60 FineStep=6 MaxIterations=16 4th-Dimension=0.250000 RotateY=30.000000 \
    i=-0.400000 MinX=-0.665000 MaxX=0.665000 MinY=-0.500000 MaxY=0.500000
}

# "codec_name=h264" and the like: what ffprobe reports of the video's stream, frames counted.
probe() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries \
    stream=codec_name,pix_fmt,width,height,nb_read_frames,r_frame_rate,color_space,color_range \
    -of default=noprint_wrappers=1 "$1"
}

# probe_has VIDEO LINE...: ffprobe reports each line.
probe_has() {
  local video=$1 report line
  shift
  report=$(probe "$video")
  for line in "$@"; do
    grep -qxF "$line" <<<"$report" || fail "$video: ffprobe reports no $line: $report"
  done
}

# within VIDEO PATTERN FRAMES LIMIT: every decoded frame within LIMIT dB of its picture.
within() {
  ffmpeg -v error -y -i "$1" -f rawvideo -pix_fmt yuv420p decoded.yuv
  python3 "$REFERENCE" decoded.yuv "$2" "$3" "$4" >psnr.log || fail "$1: $(cat psnr.log)"
}

# Nothing but these names in the folder: no temporary file, no half video.
only() {
  local folder=$1 listed expected=''
  shift
  listed=$(ls -A -- "$folder" | sort | tr '\n' ' ')
  [ $# -eq 0 ] || expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  [ "$listed" = "$expected" ] || fail "$folder holds $listed, not $expected"
}

# Each kind of frame in both formats: the codec, the 4:2:0 pixels, the frame count and rate, the
# colours' marks; every decoded frame within 40 dB of the PNG that -o PATTERN writes; the frame
# files beside the video are those very files; the video of the frame files (--from-frames) is
# the video made while rendering, byte for byte, so the frames handed to ffmpeg are the PNGs'
# pictures exactly. The reference itself refuses frames out of their order.
frames() {
  quick_keys
  local kinds=("indexed:" "smooth:--supersample 2" "deep:--supersample 2 --depth 16")
  local kind name options format codec
  for kind in "${kinds[@]}"; do
    name=${kind%%:*}
    read -ra options <<<"${kind#*:}"
    local animation=(--animate a.vxn b.vxn --frames 6 --size 64x48 "${options[@]}")
    mkdir "$name"
    "$RENDER" "${animation[@]}" -o "$name/f_%d.png" 2>/dev/null
    for format in mp4:h264 webm:vp9; do
      codec=${format#*:}
      format=${format%:*}
      "$RENDER" "${animation[@]}" --quality 90 -o "$name.$format" --frame-files "$name/v_%d.png" \
        2>run.log || fail "$name.$format: $(cat run.log)"
      probe_has "$name.$format" codec_name=$codec pix_fmt=yuv420p width=64 height=48 \
        nb_read_frames=6 r_frame_rate=25/1 color_space=bt709 color_range=tv
      within "$name.$format" "$name/f_%d.png" 6 40
      for n in 0 1 2 3 4 5; do same "$name/v_$n.png" "$name/f_$n.png"; done
      rm "$name"/v_*.png
      "$RENDER" --from-frames "$name/f_%d.png" --frames 6 --quality 90 -o "again.$format" \
        2>/dev/null
      same "again.$format" "$name.$format"
    done
  done
  for n in 0 1 2 3 4 5; do cp "indexed/f_$n.png" "indexed/r_$((5 - n)).png"; done
  ffmpeg -v error -y -i indexed.mp4 -f rawvideo -pix_fmt yuv420p decoded.yuv
  if python3 "$REFERENCE" decoded.yuv indexed/r_%d.png 6 40 >/dev/null; then
    fail "the reference took frames in the wrong order"
  fi
  only . a.vxn b.vxn indexed smooth deep indexed.mp4 indexed.webm smooth.mp4 smooth.webm \
    deep.mp4 deep.webm again.mp4 again.webm decoded.yuv psnr.log run.log
}

# An odd width or height gets a black column or row, said on the error stream, the picture
# where it is; the frame rate as given; the quality as x264's rate factor (it records it).
sizes() {
  quick_keys
  local odd
  for odd in 63x47 63x48 64x47; do
    "$RENDER" --animate a.vxn b.vxn --frames 3 --size "$odd" --quality 90 -o "$odd.mp4" \
      --frame-files "$odd-%d.png" 2>run.log
    local width=${odd%x*} height=${odd#*x}
    probe_has "$odd.mp4" "width=$((width + width % 2))" "height=$((height + height % 2))"
    grep -qF "the frames are $width x $height and a video's colours take even sizes" run.log ||
      fail "$odd: the padding is not said: $(cat run.log)"
    within "$odd.mp4" "$odd-%d.png" 3 40
  done
  "$RENDER" --animate a.vxn b.vxn --frames 3 --size 64x48 -o even.mp4 2>run.log
  grep -q 'even sizes' run.log && fail "an even size was said to be padded"

  local rate
  for rate in "30000/1001:30000/1001" "29.97:2997/100" "50:50/1" "0.5:1/2"; do
    "$RENDER" --animate a.vxn b.vxn --frames 3 --size 32x24 --fps "${rate%%:*}" -o rate.webm \
      2>/dev/null
    probe_has rate.webm "r_frame_rate=${rate#*:}" nb_read_frames=3
  done
  local quality given
  for quality in "90:5.0" "75:13.0" "default:13.0" "1:50.0" "0:51.0"; do
    given=()
    [ "${quality%%:*}" = default ] || given=(--quality "${quality%%:*}")
    "$RENDER" --animate a.vxn b.vxn --frames 2 --size 32x24 "${given[@]}" -o quality.mp4 \
      2>/dev/null
    grep -qaF " crf=${quality#*:} " quality.mp4 ||
      fail "quality '${quality%%:*}' is not x264's rate factor ${quality#*:}"
  done
}

# Names that ffmpeg would read as an option or a protocol are written as they are; the
# progress tells the video's name, on a terminal and in a log.
names() {
  quick_keys
  mkdir -- -folder
  local name
  for name in -y.mp4 -i.webm 'http:x.mp4' 'file:y.webm' 'pipe:1.mp4' "it's a clip.mp4" \
    -folder/-f.mp4 -folder/concat:x.webm; do
    "$RENDER" --animate a.vxn b.vxn --frames 2 --size 32x24 -o "$name" 2>run.log ||
      fail "'$name': $(cat run.log)"
    probe_has "./$name" nb_read_frames=2
    grep -qF "written to $name (2 of 2)" run.log || fail "'$name': no frame lines: $(cat run.log)"
    grep -qF "Wrote $name: 2 frames of 32 x 24 as " run.log || fail "'$name': no summary"
  done
  only . a.vxn b.vxn -folder -y.mp4 -i.webm 'http:x.mp4' 'file:y.webm' 'pipe:1.mp4' \
    "it's a clip.mp4" run.log
  only -folder -f.mp4 concat:x.webm

  # On a terminal: the one rewritten line, then the summaries.
  script -qec "'$RENDER' --animate a.vxn b.vxn --frames 3 --size 32x24 -o tty.mp4" /dev/null \
    >tty.log
  for text in 'Frame 3 of 3 (number 2)' 'Finishing tty.mp4...' \
    'Rendered 3 of 3 frames of 32 x 24 in ' 'Wrote tty.mp4: 3 frames of 32 x 24 as H.264, 25 frames a second, 0.12 s'; do
    grep -qF "$text" tty.log || fail "the terminal shows no '$text': $(cat tty.log)"
  done
}

# refused_on PATH WHAT ARGUMENT...: refused, as cli_lib.sh's refused, with the program run on
# that PATH.
refused_on() {
  local path=$1 what=$2 status=0
  shift 2
  env PATH="$path" "$RENDER" "$@" >out.log 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "$what: exit status $status, not 2 ($(cat out.log))"
  grep -q '^vexalon-render: ' out.log || fail "$what: no message"
}

# Mistakes are refused with exit status 2 before anything is written; without ffmpeg, or with
# one that lacks the encoder, nothing is rendered.
errors() {
  quick_keys
  mkdir empty fake
  local animation=(--animate a.vxn b.vxn --frames 2 --size 32x24)
  refused_on "$PWD/empty" "no ffmpeg" "${animation[@]}" -o v.mp4
  grep -qF "there is no ffmpeg program on PATH" out.log || fail "no ffmpeg: $(cat out.log)"
  printf '#!/bin/sh\necho " V....D libx265   not it"\n' >fake/ffmpeg
  chmod +x fake/ffmpeg
  refused_on "$PWD/fake:$PATH" "no encoder" "${animation[@]}" -o v.mp4 --frame-files f_%d.png
  grep -qF "has no libx264 encoder for H.264" out.log || fail "no encoder: $(cat out.log)"
  refused_on "$PWD/fake:$PATH" "no VP9 encoder" "${animation[@]}" -o v.webm
  "$RENDER" "${animation[@]}" -o f_%d.png 2>/dev/null
  refused_on "$PWD/empty" "no ffmpeg for --from-frames" --from-frames f_%d.png --frames 2 \
    -o v.mp4
  rm f_*.png

  local -a mistakes=(
    "a video of a still|-o v.mp4"
    "a video of a tile|--region 0,0,8,8 -o v.mp4"
    "a numbered video|${animation[*]} -o v_%04d.mp4"
    "an unknown ending|${animation[*]} -o v_%d.avi"
    "frame files of videos|${animation[*]} -o v.mp4 --frame-files f_%d.webm"
    "frame files without a number|${animation[*]} -o v.mp4 --frame-files f.png"
    "a video of a frame range|${animation[*]} -o v.mp4 --frame-range 0-0"
    "--fps without a video|${animation[*]} -o f_%d.png --fps 30"
    "--quality without a video|${animation[*]} -o f_%d.png --quality 50"
    "--frame-files without a video|${animation[*]} -o f_%d.png --frame-files g_%d.png"
    "a rate of 0|${animation[*]} -o v.mp4 --fps 0"
    "a rate above 1000|${animation[*]} -o v.mp4 --fps 1001"
    "a rate of 1/101|${animation[*]} -o v.mp4 --fps 1/101"
    "a rate with a comma|${animation[*]} -o v.mp4 --fps 29,97"
    "a quality above 100|${animation[*]} -o v.mp4 --quality 101"
    "a negative quality|${animation[*]} -o v.mp4 --quality -1"
    "--from-frames without --frames|--from-frames f_%d.png -o v.mp4"
    "--from-frames into frames|--from-frames f_%d.png --frames 2 -o g_%d.png"
    "--from-frames of videos|--from-frames f_%d.mp4 --frames 2 -o v.mp4"
    "--from-frames with --size|--from-frames f_%d.png --frames 2 -o v.mp4 --size 64x48"
    "--from-frames of missing frames|--from-frames f_%d.png --frames 2 -o v.mp4"
  )
  local mistake
  for mistake in "${mistakes[@]}"; do
    # shellcheck disable=SC2086
    refused "${mistake%%|*}" ${mistake#*|}
  done
  grep -qF '2 of the 2 frames are missing: f_0.png, f_1.png' out.log ||
    fail "missing frames are not named: $(cat out.log)"
  # A video of another format is told the video formats, not that it lacks a frame number.
  refused "a video of no format" "${animation[@]}" -o v.avi
  grep -qF '".avi" is no format of Vexalon'"'"'s; give a name ending in' out.log &&
    grep -qF '.mp4 or .webm' out.log || fail "a video of no format: $(cat out.log)"
  "$RENDER" --animate a.vxn b.vxn --frames 2 --size 32x24 -o f_%d.png 2>/dev/null
  "$RENDER" --animate a.vxn b.vxn --frames 1 --size 32x22 -o g_%d.png 2>/dev/null
  cp g_0.png f_1.png
  refused "frames of two sizes" --from-frames f_%d.png --frames 2 -o v.mp4
  grep -qF 'frame 1 (f_1.png) is 32 x 22 at 8 bits, and the frames before it 32 x 24 at 8 bits' \
    out.log || fail "frames of two sizes: $(cat out.log)"
  only . a.vxn b.vxn empty fake f_0.png f_1.png g_0.png out.log

  # A video needs a file it can go back in: a pipe is refused, and stays a pipe.
  mkfifo pipe.mp4
  local status=0
  "$RENDER" "${animation[@]}" -o pipe.mp4 2>out.log || status=$?
  [ "$status" -eq 1 ] && grep -qF 'not into a device or pipe' out.log ||
    fail "a pipe: status $status, $(cat out.log)"
  [ -p pipe.mp4 ] || fail "the pipe was replaced"
}

# ffmpeg killed mid-way, one that cannot write all of the video (a file size limit here, a full
# disk elsewhere) and one that fails at once: a message with ffmpeg's reason, exit status 1, and
# no video, not even a temporary file; no ffmpeg is left running.
failures() {
  key a.vxn 4th-Dimension=0.000000
  key b.vxn 4th-Dimension=0.200000 RotateX=20.000000
  mkdir run
  "$RENDER" --animate a.vxn b.vxn --frames 40 --size 160x120 --threads 1 -o run/v.mp4 \
    2>run.log &
  local pid=$! ffmpeg_pid='' waited=0 status=0
  until ffmpeg_pid=$(pgrep -P "$pid" -x ffmpeg) && grep -q '^Frame 1 ' run.log; do
    sleep 0.05
    waited=$((waited + 1))
    [ "$waited" -lt 1200 ] || fail "no ffmpeg and no second frame within a minute"
  done
  kill -KILL "$ffmpeg_pid"
  wait "$pid" || status=$?
  [ "$status" -eq 1 ] || fail "with ffmpeg killed: status $status"
  grep -qF 'Cannot write the video "run/v.mp4": ffmpeg was ended by signal 9' run.log ||
    fail "with ffmpeg killed: $(cat run.log)"
  only run

  status=0
  (ulimit -f 16 && "$RENDER" --animate a.vxn b.vxn --frames 12 --size 320x240 -o run/big.webm \
    2>run.log) || status=$?
  [ "$status" -eq 1 ] || fail "beyond the file size limit: status $status, $(cat run.log)"
  grep -qF 'Cannot write the video "run/big.webm": ffmpeg was ended by signal' run.log ||
    fail "beyond the file size limit: $(cat run.log)"
  only run

  mkdir fake
  printf '#!/bin/sh\ncase " $* " in *" -encoders "*) exec "%s" "$@" ;; esac\n' "$FFMPEG" \
    >fake/ffmpeg
  printf 'echo "[mp4 @ 0x5555] Could not do it for a reason of its own" >&2\nexit 3\n' \
    >>fake/ffmpeg
  chmod +x fake/ffmpeg
  status=0
  PATH=$PWD/fake:$PATH "$RENDER" --animate a.vxn b.vxn --frames 3 --size 32x24 -o run/v.mp4 \
    2>run.log || status=$?
  [ "$status" -eq 1 ] || fail "a failing ffmpeg: status $status"
  grep -qF 'ffmpeg failed with exit status 3: Could not do it for a reason of its own' run.log ||
    fail "a failing ffmpeg: $(cat run.log)"
  only run
  ! pgrep -x ffmpeg -P $$ >/dev/null || fail "an ffmpeg is left running"
}

# A stop signal while the frames render, or while ffmpeg finishes the video (an ffmpeg that
# waits before it ends, here), ends ffmpeg and removes the temporary file; the run ends by the
# signal and says so. Frame files written beside it stay complete.
stop_signal() {
  key a.vxn 4th-Dimension=0.000000
  key b.vxn 4th-Dimension=0.200000 RotateX=20.000000
  "$RENDER" --animate a.vxn b.vxn --frames 8 --size 320x240 -o ref_%d.png 2>/dev/null
  mkdir run
  local signal pid ffmpeg_pid waited
  for signal in TERM INT HUP; do
    env --default-signal=INT "$RENDER" --animate a.vxn b.vxn --frames 8 --size 320x240 \
      --threads 1 -o run/v.webm --frame-files run/f_%d.png 2>run.log &
    pid=$!
    waited=0
    until [ -e run/f_1.png ]; do
      sleep 0.05
      waited=$((waited + 1))
      [ "$waited" -lt 1200 ] || fail "no second frame within a minute"
    done
    ffmpeg_pid=$(pgrep -P "$pid" -x ffmpeg) || fail "no ffmpeg beside the run"
    kill -$signal "$pid"
    ended_within "$pid" 20
    [ "$ended" -eq $((128 + $(kill -l $signal))) ] || fail "SIG$signal gave status $ended"
    grep -qF 'stopped by a signal; no video was written, and the frame files written are complete' \
      run.log || fail "SIG$signal: $(cat run.log)"
    ! kill -0 "$ffmpeg_pid" 2>/dev/null || fail "SIG$signal left ffmpeg running"
    [ -z "$(ls -A run | grep -v '^f_[0-9]\.png$')" ] || fail "SIG$signal left $(ls -A run)"
    local frame
    for frame in run/*; do same "$frame" "ref_${frame#run/f_}"; done
    rm -f run/*
  done

  mkdir slow
  printf '#!/bin/sh\ncase " $* " in *" -encoders "*) exec "%s" "$@" ;; esac\n' "$FFMPEG" \
    >slow/ffmpeg
  printf '"%s" "$@" || exit\ntouch "%s/encoded"\nexec sleep 60\n' "$FFMPEG" "$PWD/slow" >>slow/ffmpeg
  chmod +x slow/ffmpeg
  PATH=$PWD/slow:$PATH "$RENDER" --animate a.vxn b.vxn --frames 2 --size 32x24 -o run/v.mp4 \
    2>run.log &
  pid=$!
  waited=0
  until grep -q '^Finishing run/v.mp4' run.log; do
    sleep 0.05
    waited=$((waited + 1))
    [ "$waited" -lt 600 ] || fail "the run did not come to finishing the video"
  done
  # The signal comes once the real ffmpeg has written the video and its stand-in only waits:
  # one still writing (on a busy machine) is its child, not the run's, and outlives the run.
  waited=0
  until [ -e slow/encoded ]; do
    sleep 0.05
    waited=$((waited + 1))
    [ "$waited" -lt 1200 ] || fail "ffmpeg did not finish the video within a minute"
  done
  kill -TERM "$pid"
  ended_within "$pid" 20
  [ "$ended" -eq 143 ] || fail "SIGTERM while ffmpeg finishes gave status $ended"
  only run
}

# --skip-existing leaves an existing video as it is, and renders nothing for it; frame files
# that exist stay while the video still gets every frame.
skip_existing() {
  quick_keys
  local animation=(--animate a.vxn b.vxn --frames 4 --size 64x48)
  "$RENDER" "${animation[@]}" -o whole.mp4 --frame-files f_%d.png 2>/dev/null
  cp whole.mp4 kept.mp4
  touch -d '2001-01-01' kept.mp4
  "$RENDER" "${animation[@]}" -o kept.mp4 --skip-existing 2>run.log
  grep -qxF 'Skipped kept.mp4: it exists' run.log || fail "the video was not skipped: $(cat run.log)"
  grep -q '^Frame ' run.log && fail "frames were rendered for a video that exists"
  [ "$(stat -c %Y kept.mp4)" = "$(date -d 2001-01-01 +%s)" ] || fail "the video was written"

  rm f_1.png f_3.png
  touch -d '2001-01-01' f_0.png f_2.png
  "$RENDER" "${animation[@]}" -o again.mp4 --frame-files f_%d.png --skip-existing 2>/dev/null
  same again.mp4 whole.mp4
  [ "$(stat -c %Y f_0.png f_2.png | sort -u)" = "$(date -d 2001-01-01 +%s)" ] ||
    fail "an existing frame file was written"
  [ -e f_1.png ] && [ -e f_3.png ] || fail "the missing frame files were not written"
  "$RENDER" --from-frames f_%d.png --frames 4 -o whole.mp4 --skip-existing 2>run.log
  grep -qxF 'Skipped whole.mp4: it exists' run.log || fail "--from-frames did not skip"
}

"$PART"
echo "$PART: passed"
