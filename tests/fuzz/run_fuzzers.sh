#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every fuzz target for SECONDS seconds, starting from its seed corpus, and fails on any
# crash, sanitizer report, leak, slow input (over 10 s) or input that needs over 2 GiB. The
# targets run side by side, as many at once as there are cores (FUZZ_JOBS to change it).
#   tests/fuzz/run_fuzzers.sh BUILD_DIR SECONDS
# BUILD_DIR is a build configured with -DVEXALON_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++; the
# inputs of any finding are kept in BUILD_DIR/fuzz-findings/.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
findings="$build/fuzz-findings"
mkdir -p "$findings"
# New inputs go to a scratch corpus; the seeds in the source tree stay as they are.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# target and the longest input it is given (a palette file holds 259 lines of up to 127 bytes)
targets=("palette_reader_fuzz 40000" "ini_profile_fuzz 8192" "parameter_file_fuzz 8192"
  "tile_reader_fuzz 4096"  # a tile: a small PNG with its place
  "exr_tile_fuzz 16384")   # a lit tile: a small OpenEXR file with its windows and place

# fuzz TARGET MAX_LENGTH: one target's run; its verdict on standard output.
fuzz() {
  local target=$1 maxLength=$2 binary="$build/tests/fuzz/$1" log="$findings/$1.log" runs
  if [ ! -x "$binary" ]; then
    echo "$target: $binary is missing; build the target vexalon_fuzzers first" >&2
    return 1
  fi
  mkdir -p "$scratch/$target"
  if "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$maxLength" -print_final_stats=1 -artifact_prefix="$findings/$target-" \
      "$scratch/$target" "$here/corpus/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: no findings in ${runs:-?} runs"
  else
    echo "$target: FAILED; its output:" >&2
    tail -n 60 "$log" >&2
    return 1
  fi
}

# One target a core at a time: each fuzzer is one process, and each still runs SECONDS seconds.
jobs=${FUZZ_JOBS:-$(nproc)}
failed=0
running=0
for entry in "${targets[@]}"; do
  read -r target maxLength <<<"$entry"
  echo "== $target, ${seconds} s"
  fuzz "$target" "$maxLength" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
