#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every build a user or a distribution is likely to make, checked as CI's exact builds are (every
# Qt-free test and the default picture, on the vector path and on the scalar path alone): gcc and
# clang; CMake's Debug, RelWithDebInfo, Release and MinSizeRel, and None with Debian's packaging
# flags (dpkg-buildflags); each with and without -march=native. Too long for CI (20 builds): run it
# by hand after a change to the engine's arithmetic or a compiler upgrade.
#
#   EXACT_JOBS=N tests/ci/exact_matrix.sh [ROOT]    build folders under ROOT (default: build-matrix)
#
# An empty CMAKE_BUILD_TYPE is RelWithDebInfo here: the top CMakeLists.txt chooses it.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tests/ci/exact_lib.sh
ROOT=${1:-build-matrix}
mkdir -p "$ROOT"
rm -rf "$ROOT/lit-reference"  # the first build's lit pictures, the others' reference
failed=()
for compiler in g++ clang++; do
  for type in Debug RelWithDebInfo Release MinSizeRel None; do
    for arch in generic native; do
      dir=$ROOT/$compiler-$type-$arch
      flags=""
      [[ $type == None ]] && flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
      [[ $arch == native ]] && flags="$flags -march=native"
      if exact_build "$dir" -DCMAKE_BUILD_TYPE=$type -DCMAKE_CXX_COMPILER=$compiler \
        "-DCMAKE_CXX_FLAGS=$flags" && exact_check "$dir"; then
        :
      else
        failed+=("$dir")
      fi
    done
  done
done
if ((${#failed[@]})); then
  echo "failed: ${failed[*]}"
  exit 1
fi
echo "every build gave the checked-in pictures"
