#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every fuzz target for SECONDS seconds, starting from its seed corpus, and fails on any
# crash, sanitizer report, leak, slow input (over 10 s) or input that needs over 2 GiB.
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
  "tile_reader_fuzz 4096")  # a tile: a small PNG with its place
failed=0
for entry in "${targets[@]}"; do
  read -r target maxLength <<<"$entry"
  binary="$build/tests/fuzz/$target"
  if [ ! -x "$binary" ]; then
    echo "$target: $binary is missing; build the target vexalon_fuzzers first" >&2
    failed=1
    continue
  fi
  mkdir -p "$scratch/$target"
  log="$findings/$target.log"
  echo "== $target, ${seconds} s"
  if "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$maxLength" -print_final_stats=1 -artifact_prefix="$findings/$target-" \
      "$scratch/$target" "$here/corpus/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: no findings in ${runs:-?} runs"
  else
    echo "$target: FAILED; its output:" >&2
    tail -n 60 "$log" >&2
    failed=1
  fi
done
exit "$failed"
