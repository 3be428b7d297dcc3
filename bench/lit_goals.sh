#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The lit renderer's speed goals, each measured side by side with the classic picture in one run
# of vexalon_lit_bench: on every processor, and on one (where a shared machine disturbs the
# ratio least). The goals, on all cores of an idle machine:
#   - a 1920 x 1080 lit picture with soft shadows, occlusion and specular light costs no more
#     than the classic plain scan of that size (lit / classic at most 1);
#   - a 640 x 480 draft in at most 40 ms, and 20 drafts a second while the view moves;
#   - the 1920 x 1080 picture shaded again from its kept samples in at most 100 ms.
# A busy machine slows every figure alike: the idle all-core figures are estimated from the
# one-processor times and the classic picture's scaling over the cores (SCALING, measured on the
# idle machine: doc/performance.md), the load average is printed beside them.
#
#   bench/lit_goals.sh [BUILD] [--repeat N] [--scaling S]
set -euo pipefail
BUILD=build
REPEAT=5
SCALING=11.96
while [[ $# -gt 0 ]]; do
  case $1 in
    --repeat) REPEAT=$2; shift ;;
    --scaling) SCALING=$2; shift ;;
    *) BUILD=$1 ;;
  esac
  shift
done
bench=$BUILD/bench/vexalon_lit_bench
[[ -x $bench ]] || { echo "no $bench: build the benchmarks first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$bench" --repeat "$REPEAT" | tee "$work/all"
# One processor: the first one the process may use.
cpu=$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')
taskset -c "$cpu" "$bench" --threads 1 --repeat "$REPEAT" | tee "$work/one"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

# The median of a figure (the first number after the name) in a run's output.
median() { grep -F "$2" "$1" | head -1 | sed 's/^[^:]*: *\([0-9.]*\).*/\1/'; }
classic=$(median "$work/one" "classic 1920 x 1080")
lit=$(median "$work/one" "lit 1920 x 1080, soft")
shade=$(median "$work/one" "shaded again")
relight=$(median "$work/one" "shadows and occlusion again")
draft=$(median "$work/one" "draft, blocks of 2")
turning=$(median "$work/one" "drafts while turning")
echo
echo "estimated on all cores of the idle machine (one processor / $SCALING):"
awk -v c="$classic" -v l="$lit" -v s="$shade" -v r="$relight" -v d="$draft" -v t="$turning" \
  -v k="$SCALING" 'BEGIN {
    printf "  classic 1920 x 1080     %7.3f s\n", c / k
    printf "  lit 1920 x 1080         %7.3f s   lit / classic %.2f (goal at most 1)\n", l / k, l / c
    printf "  shaded again            %7.1f ms  (goal at most 100)\n", s / k
    printf "  shadows, occlusion again%7.1f ms\n", r / k
    printf "  640 x 480 draft         %7.1f ms  (goal at most 40)\n", d / k
    printf "  drafts while turning    %7.1f a second (goal at least 20)\n", t * k
  }'
