#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the packages twice from one commit, in two clones at different paths, with the README's
# build and package commands, and checks that every .deb and .ddeb is the same, byte for byte.
# When two differ, it says which of their members and files differ.
#
#   tests/ci/reproducible_debs.sh [COMMIT]
#
# COMMIT (default HEAD) of the git work tree the script is in; changes not committed are not
# built. The clones are made in a temporary folder, which is removed when the check passed.
# JOBS (default: the number of cores) sets the build's parallel jobs. Exit status 0 when the
# packages are identical.
set -uo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
SOURCE=$(git -C "$HERE" rev-parse --show-toplevel) || { echo "reproducible: not in a git work tree" >&2; exit 2; }
COMMIT=$(git -C "$SOURCE" rev-parse --verify "${1:-HEAD}^{commit}") || exit 2
WORK=$(mktemp -d /tmp/vexalon-reproducible.XXXXXX)
# Different depths and names, so that any path that enters a package shows.
FIRST=$WORK/a/vexalon
SECOND=$WORK/second-place/deeper/vx
JOBS=${JOBS:-$(nproc)}
PASSED=0

say() { echo "reproducible: $*"; }
fail() {
  say "FAILED: $*"
  say "the clones and logs are in $WORK"
  exit 1
}
finish() { ((PASSED)) && rm -rf "$WORK"; }
trap finish EXIT

# $1 the clone's folder: clone, build and package as the README says.
build_clone() {
  local clone=$1
  mkdir -p "$(dirname "$clone")"
  { git clone -q --no-checkout "$SOURCE" "$clone" && git -C "$clone" checkout -q "$COMMIT"; } ||
    fail "cloning $COMMIT into $clone failed"
  say "building $clone"
  (cd "$clone" && cmake -S . -B build && cmake --build build -j"$JOBS" &&
    cd build && cpack -G DEB) >"$clone.log" 2>&1 || fail "the build in $clone failed: $(tail "$clone.log")"
}

say "commit $COMMIT"
build_clone "$FIRST"
build_clone "$SECOND"

list_packages() { find "$1/build" -maxdepth 1 \( -name '*.deb' -o -name '*.ddeb' \) -printf '%f\n' | sort; }
packages=$(list_packages "$FIRST")
[[ -n $packages ]] || fail "no packages were made"
[[ $packages == "$(list_packages "$SECOND")" ]] ||
  fail "the two builds made different packages: $(list_packages "$FIRST" | xargs) and $(list_packages "$SECOND" | xargs)"
differ=0
while read -r package; do
  if cmp -s "$FIRST/build/$package" "$SECOND/build/$package"; then
    say "$package: the same $(stat -c %s "$FIRST/build/$package") bytes"
    continue
  fi
  differ=1
  say "$package differs"
  for side in FIRST SECOND; do
    mkdir -p "$WORK/$side/$package"
    dpkg-deb -R "${!side}/build/$package" "$WORK/$side/$package"
    dpkg-deb -c "${!side}/build/$package" >"$WORK/$side/$package.contents"
  done
  diff -u "$WORK/FIRST/$package.contents" "$WORK/SECOND/$package.contents" | sed 1,2d | head -n 20
  diff -rq "$WORK/FIRST/$package" "$WORK/SECOND/$package" | head -n 20
done <<<"$packages"
((differ)) && fail "two builds of one commit gave different packages"
PASSED=1
say "two builds of $COMMIT in different folders gave the same packages"
