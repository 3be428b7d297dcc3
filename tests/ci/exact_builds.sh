#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The builds users and packagers are likely to make must give the same pictures, bit for bit, as
# the checked-in references. Builds only the engine, vexalon-render and the Qt-free tests in
# Release with gcc, in Release with clang and in Release with -march=native, and runs in each
# every Qt-free test (the exactness tests among them) and a render of the default picture, on the
# vector path and on the scalar path alone, and lit pictures, stills and joined tiles, which must
# be the same bytes in every build. The desktop program shows what the libraries compute
# (its end-to-end test compares its screen with vexalon-render's picture in the main build), and
# those libraries are the ones checked here, compiled alike: a Release build of it would prove
# nothing more.
#
#   tests/ci/exact_builds.sh [ROOT]    build folders under ROOT (default: build-exact)
#
# Needs what .ci/run installs (clang and python3 among it).
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/ci/exact_lib.sh
ROOT=${1:-build-exact}
mkdir -p "$ROOT"
rm -rf "$ROOT/lit-reference"  # the first build's lit pictures, the others' reference

exact_build "$ROOT/gcc-release" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++
exact_check "$ROOT/gcc-release"

exact_build "$ROOT/clang-release" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++
exact_check "$ROOT/clang-release"

exact_build "$ROOT/native-release" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_CXX_FLAGS=-march=native
exact_check "$ROOT/native-release"
