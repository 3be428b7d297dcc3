#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The builds users and packagers are likely to make must give the same pictures, bit for bit, as
# the checked-in references. Builds only the engine, vexalon-render and the Qt-free tests in
# Release with gcc, in Release with clang and in Release with -march=native, and runs in each
# every Qt-free test (the exactness tests among them) and a render of the default picture, on the
# vector path and on the scalar path alone. Then the desktop program in Release: the end-to-end
# test compares its screen with that build's vexalon-render, whose picture is checked too.
#
#   tests/ci/exact_builds.sh [ROOT]    build folders under ROOT (default: build-exact)
#
# Needs what .ci/run installs (clang among it) and, for the desktop part, an X server's tools
# (see tests/e2e/desktop_e2e.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/ci/exact_lib.sh
ROOT=${1:-build-exact}
mkdir -p "$ROOT"

exact_build "$ROOT/gcc-release" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++
exact_check "$ROOT/gcc-release"

exact_build "$ROOT/clang-release" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++
exact_check "$ROOT/clang-release"

exact_build "$ROOT/native-release" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_CXX_FLAGS=-march=native
exact_check "$ROOT/native-release"

# The desktop program in Release, with just what the end-to-end test runs.
desktop=$ROOT/desktop-release
rm -rf "$desktop"
cmake -S . -B "$desktop" -DCMAKE_BUILD_TYPE=Release -DVEXALON_BENCH=OFF >"$desktop.configure.log"
cmake --build "$desktop" -j"${EXACT_JOBS:-$(nproc)}" --target vexalon vexalon-render screen_match \
  >"$desktop.build.log" 2>&1 || { tail -50 "$desktop.build.log"; exit 1; }
"$desktop/cli/vexalon-render" -o "$desktop/default.bmp" >/dev/null
sum=$(python3 tests/ci/index_checksum.py "$desktop/default.bmp")
[[ $sum == "$DEFAULT_PICTURE_CHECKSUM" ]] ||
  { echo "$desktop: the default picture is $sum, not $DEFAULT_PICTURE_CHECKSUM"; exit 1; }
bash tests/e2e/desktop_e2e.sh "$desktop"
