#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A render node's build: without Qt (-DVEXALON_DESKTOP=OFF), tests and benchmarks, as the
# packagers build (RelWithDebInfo). It must install vexalon-render's files alone
# (install_checks.sh), package vexalon-render and its -dbgsym package alone, and those packages
# must be lintian-clean and hardened.
#
#   tests/ci/headless_package.sh BUILD_DIR    a fresh build in BUILD_DIR (removed first)
#
# Needs lintian and hardening-check (devscripts). Exit status 0 when every check passed.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:?usage: headless_package.sh BUILD_DIR}
fail() {
  echo "headless: $*" >&2
  exit 1
}

rm -rf "$build"
cmake -S . -B "$build" -DVEXALON_DESKTOP=OFF -DVEXALON_TESTS=OFF -DVEXALON_BENCH=OFF
cmake --build "$build" -j"$(nproc)"
bash tests/ci/install_checks.sh "$build"
(cd "$build" && cpack -G DEB)
packages=$(cd "$build" && echo ./*.deb ./*.ddeb)
[[ $packages == "./vexalon-render_"*".deb ./vexalon-render-dbgsym_"*".ddeb" ]] ||
  fail "the headless build made $packages"
lintian --display-info "$build"/*.deb "$build"/*.ddeb >"$build/lintian.log" 2>&1 || true
grep -E '^[EW]: |hardening-no-' "$build/lintian.log" &&
  fail "lintian finds faults in the headless build's packages"
# shellcheck source=tests/ci/hardening.sh
source tests/ci/hardening.sh
hardened_programs "$build/vexalon-render_"*".deb" || fail "the headless vexalon-render is not hardened"
echo "headless: vexalon-render alone, installed and packaged, lintian-clean and hardened"
