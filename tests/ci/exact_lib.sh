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

# exact_lit DIR: lit pictures from vexalon-render (its lit scenes with hard and soft shadows, a
# field of view, occlusion, fog, 2 x 2 samples on a transparent background, as PNG at 8 and 16
# bits and as OpenEXR, and posters joined from PNG and OpenEXR tiles), each the same bytes on the
# vector path, on the scalar path alone and on one thread, the posters the whole pictures'
# bytes; and the same bytes as the first build's, kept in DIR's folder as lit-reference (the
# lit renderer's own tests check their pictures against checked-in checksums).
exact_lit() {
  local dir=$1 out=$1/lit reference scalar name size tiles
  reference=$(dirname "$dir")/lit-reference
  rm -rf "$out"
  mkdir -p "$out"
  printf '[Vexalon_v1.1]\r\nRotateX=20.000000\r\nRotateY=30.000000\r\n[Lighting]\r\nRenderer=Lit\r\nShadows=Hard\r\n' \
    >"$out/hard.vxn"
  printf '[Vexalon_v1.1]\r\nRotateY=-35.000000\r\nLightX=1.000000\r\n[Lighting]\r\nRenderer=Lit\r\nFieldOfView=40\r\nFog=0.2\r\nSpecular=0.8\r\n' \
    >"$out/soft.vxn"
  printf '[Vexalon_v1.1]\r\n4th-Dimension=0.150000\r\nRotateX=-20.000000\r\n[Lighting]\r\nRenderer=Lit\r\nBackground=Transparent\r\nColourFrom=Shade\r\n' \
    >"$out/smooth.vxn"
  # name, parameter file, options
  local scenes=(
    "hard.png|hard.vxn|--size 160x120"
    "soft.exr|soft.vxn|--size 160x120"
    "smooth.png|smooth.vxn|--size 120x90 --supersample 2 --depth 16"
    "smooth.exr|smooth.vxn|--size 120x90 --supersample 2"
  )
  local scene file params options
  for scene in "${scenes[@]}"; do
    IFS='|' read -r file params options <<<"$scene"
    for scalar in 0 1; do
      # shellcheck disable=SC2086
      VEXALON_SCALAR=$scalar "$dir/cli/vexalon-render" --params "$out/$params" $options \
        -o "$out/$scalar-$file" >/dev/null 2>&1 || { echo "$dir: $file did not render"; return 1; }
    done
    # shellcheck disable=SC2086
    "$dir/cli/vexalon-render" --params "$out/$params" $options --threads 1 -o "$out/one-$file" \
      >/dev/null 2>&1
    cmp -s "$out/0-$file" "$out/1-$file" && cmp -s "$out/0-$file" "$out/one-$file" ||
      { echo "$dir: the lit $file differs between the paths or the thread counts"; return 1; }
    mv "$out/0-$file" "$out/$file"
    rm -f "$out/1-$file" "$out/one-$file"
  done
  for name in soft.exr smooth.png; do
    IFS='|' read -r file params options <<<"$(printf '%s\n' "${scenes[@]}" | grep "^$name|")"
    size=${options#--size }
    size=${size%% *}
    tiles=()
    for region in "0,0,$((${size%x*} / 2)),${size#*x}" \
      "$((${size%x*} / 2)),0,$((${size%x*} - ${size%x*} / 2)),$((${size#*x} / 3))" \
      "$((${size%x*} / 2)),$((${size#*x} / 3)),$((${size%x*} - ${size%x*} / 2)),$((${size#*x} - ${size#*x} / 3))"; do
      # shellcheck disable=SC2086
      "$dir/cli/vexalon-render" --params "$out/$params" $options --region "$region" \
        -o "$out/tile-$region-$name" >/dev/null 2>&1
      tiles+=("$out/tile-$region-$name")
    done
    "$dir/cli/vexalon-render" --join -o "$out/joined-$name" "${tiles[@]}" >/dev/null 2>&1
    cmp -s "$out/joined-$name" "$out/$name" ||
      { echo "$dir: the lit $name joined from tiles is not the whole picture"; return 1; }
    rm -f "${tiles[@]}" "$out/joined-$name"
  done
  if [[ ! -d $reference ]]; then
    cp -r "$out" "$reference"
    return 0
  fi
  for scene in "${scenes[@]}"; do
    file=${scene%%|*}
    cmp -s "$out/$file" "$reference/$file" ||
      { echo "$dir: the lit $file differs from the first build's"; return 1; }
  done
}

# exact_check DIR: every Qt-free test on the vector path and again on the scalar path alone, the
# default picture from vexalon-render on both paths, and the lit pictures (exact_lit).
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
  exact_lit "$dir" || return 1
  echo "$dir: the checked-in pictures on both paths, and the lit pictures of the first build"
}
