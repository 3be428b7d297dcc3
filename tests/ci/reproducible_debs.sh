#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The packages are the same wherever they are built: builds the commit of BUILD once more, in a
# clone at another path (deeper, with other names), with the README's build and package commands
# but without tests and benchmarks (which the packages do not hold), and checks that every .deb
# and .ddeb is byte for byte the one in BUILD. When two differ, it says which of their members
# and files differ.
#
#   tests/ci/reproducible_debs.sh BUILD [COMMIT]
#
# BUILD is a build of this git work tree as the README makes it (cmake -S . -B build); its
# packages are made with cpack when they are missing or older than its programs. COMMIT (default
# HEAD) must be what BUILD was built from: the work tree may have no change to a tracked file.
# The clone is made in a temporary folder, which is removed when the check passed. JOBS (default:
# the number of cores) sets the build's parallel jobs. Exit status 0 when the packages are
# identical, 2 when the check cannot be made.
set -uo pipefail

say() { echo "reproducible: $*"; }
[[ $# -ge 1 && -f ${1:-}/CMakeCache.txt ]] || { echo "usage: $0 BUILD [COMMIT]" >&2; exit 2; }
BUILD=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
SOURCE=$(git -C "$HERE" rev-parse --show-toplevel) || { say "not in a git work tree" >&2; exit 2; }
COMMIT=$(git -C "$SOURCE" rev-parse --verify "${2:-HEAD}^{commit}") || exit 2
if ! git -C "$SOURCE" diff --quiet HEAD --; then
  say "the work tree has changes that are not committed; $BUILD holds them and a clone would not" >&2
  exit 2
fi
WORK=$(mktemp -d /tmp/vexalon-reproducible.XXXXXX)
# Another depth and other names than the work tree's, so that any path that enters a package shows.
CLONE=$WORK/second-place/deeper/vx
JOBS=${JOBS:-$(nproc)}
PASSED=0

fail() {
  say "FAILED: $*"
  say "the clone and logs are in $WORK"
  exit 1
}
finish() { ((PASSED)) && rm -rf "$WORK"; }
trap finish EXIT

list_packages() { find "$1" -maxdepth 1 \( -name '*.deb' -o -name '*.ddeb' \) -printf '%f\n' | sort; }

# The packages of BUILD, made again if a program is newer than one of them.
packages_are_current() {
  local package program
  [[ -n $(list_packages "$BUILD") ]] || return 1
  while read -r package; do
    for program in "$BUILD/cli/vexalon-render" "$BUILD/desktop/vexalon"; do
      [[ -e $program && $program -nt $BUILD/$package ]] && return 1
    done
  done < <(list_packages "$BUILD")
  return 0
}
say "commit $COMMIT"
if ! packages_are_current; then
  say "packaging $BUILD"
  rm -f "$BUILD"/*.deb "$BUILD"/*.ddeb
  (cd "$BUILD" && env -u QT_QPA_PLATFORM cpack -G DEB) >"$WORK/first.log" 2>&1 ||
    fail "cpack in $BUILD failed: $(tail "$WORK/first.log")"
fi

mkdir -p "$(dirname "$CLONE")"
{ git clone -q --no-checkout "$SOURCE" "$CLONE" && git -C "$CLONE" checkout -q "$COMMIT"; } ||
  fail "cloning $COMMIT into $CLONE failed"
say "building $CLONE without tests and benchmarks"
(cd "$CLONE" && cmake -S . -B build -DVEXALON_TESTS=OFF -DVEXALON_BENCH=OFF &&
  cmake --build build -j"$JOBS" && cd build && cpack -G DEB) >"$CLONE.log" 2>&1 ||
  fail "the build in $CLONE failed: $(tail "$CLONE.log")"

packages=$(list_packages "$BUILD")
[[ -n $packages ]] || fail "no packages were made"
[[ $packages == "$(list_packages "$CLONE/build")" ]] ||
  fail "the two builds made different packages: $(list_packages "$BUILD" | xargs) and $(list_packages "$CLONE/build" | xargs)"
FIRST=$BUILD
SECOND=$CLONE/build
differ=0
while read -r package; do
  if cmp -s "$FIRST/$package" "$SECOND/$package"; then
    say "$package: the same $(stat -c %s "$FIRST/$package") bytes"
    continue
  fi
  differ=1
  say "$package differs"
  for side in FIRST SECOND; do
    mkdir -p "$WORK/$side/$package"
    dpkg-deb -R "${!side}/$package" "$WORK/$side/$package"
    dpkg-deb -c "${!side}/$package" >"$WORK/$side/$package.contents"
  done
  diff -u "$WORK/FIRST/$package.contents" "$WORK/SECOND/$package.contents" | sed 1,2d | head -n 20
  diff -rq "$WORK/FIRST/$package" "$WORK/SECOND/$package" | head -n 20
done <<<"$packages"
((differ)) && fail "two builds of one commit gave different packages"
PASSED=1
say "$BUILD and a build of $COMMIT in another folder gave the same packages"
