# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by exact_builds.sh and exact_matrix.sh: build the engine's parts of one configuration
# and check that it gives the checked-in pictures on the vector path and on the scalar path alone.
# Sourced from the repository's top folder; EXACT_JOBS sets the build jobs (default: one a core).

# The default 640 x 480 picture's indices as FNV-1a 64 (tests/ci/index_checksum.py; the same
# checksum as tests/engine_exactness_test.cpp), on which gcc 12 -O0 and clang 14 -O0 builds
# agreed, each on the vector path and with VEXALON_SCALAR=1.
DEFAULT_PICTURE_CHECKSUM=0x50c58d49e059ceae

# exact_build DIR CMAKE_ARGUMENT...: a fresh build of only vexalon-render and the Qt-free tests.
exact_build() {
  local dir=$1
  shift
  rm -rf "$dir"
  cmake -S . -B "$dir" -DVEXALON_DESKTOP=OFF -DVEXALON_BENCH=OFF "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j"${EXACT_JOBS:-$(nproc)}" --target vexalon_tests vexalon-render >"$dir.build.log" 2>&1 ||
    { tail -50 "$dir.build.log"; return 1; }
}

# exact_tests BINARY LOG: the tests of BINARY in one shard a build job, all at once; each shard's
# output in LOG.N, shown when it failed.
exact_tests() {
  local binary=$1 log=$2 shards=${EXACT_JOBS:-$(nproc)} shard status=0 pids=()
  for ((shard = 0; shard < shards; ++shard)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard "$binary" --gtest_brief=1 >"$log.$shard" 2>&1 &
    pids+=($!)
  done
  for shard in "${!pids[@]}"; do
    wait "${pids[shard]}" || { cat "$log.$shard"; status=1; }
  done
  return $status
}

# exact_check DIR: every Qt-free test on the vector path and again on the scalar path alone, and
# the default picture from vexalon-render on both paths.
exact_check() {
  local dir=$1 scalar sum
  exact_tests "$dir/tests/vexalon_tests" "$dir.tests.log" || { echo "$dir: tests failed"; return 1; }
  VEXALON_SCALAR=1 exact_tests "$dir/tests/vexalon_tests" "$dir.scalar-tests.log" ||
    { echo "$dir: tests failed (VEXALON_SCALAR=1)"; return 1; }
  for scalar in 0 1; do
    VEXALON_SCALAR=$scalar "$dir/cli/vexalon-render" -o "$dir/default-$scalar.bmp" >/dev/null 2>&1
    sum=$(python3 tests/ci/index_checksum.py "$dir/default-$scalar.bmp")
    if [[ $sum != "$DEFAULT_PICTURE_CHECKSUM" ]]; then
      echo "$dir: the default picture is $sum, not $DEFAULT_PICTURE_CHECKSUM (VEXALON_SCALAR=$scalar)"
      return 1
    fi
  done
  echo "$dir: the checked-in pictures on both paths"
}
