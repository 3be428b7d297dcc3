#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the hardened build costs: vexalon-render of this work tree's HEAD built as the packages are
# (VEXALON_HARDEN=ON), against the same commit built with -DVEXALON_HARDEN=OFF, or against another
# commit's vexalon-render as it builds by default (BASELINE, say the last commit of 1.2). Both
# render the default picture on one thread, in turn, REPEAT times each (default 15) after one run
# not counted, pinned to one processor; the script prints each side's median processor time
# (user + system) and wall time, and the median of the ratios of the pairs run one right after
# the other, with their range: a busy moment of a shared machine falls on both alike. Then the
# instructions each executes, counted by callgrind when valgrind is installed, which no busy
# machine disturbs.
#
#   bench/hardening_pair.sh [ROOT [BASELINE]]    build folders under ROOT (default: build-hardening)
#
# The builds hold vexalon-render alone (no desktop program, tests or benchmarks). REPEAT and CPU
# (default: the last processor this process may use) in the environment change the runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(mkdir -p "${1:-build-hardening}" && cd "${1:-build-hardening}" && pwd)
baseline=${2:-}

# build DIR SOURCE CMAKE_ARGUMENT...: a fresh build of vexalon-render alone.
build() {
  local dir=$1 source=$2
  shift 2
  rm -rf "$dir"
  cmake -S "$source" -B "$dir" -DVEXALON_DESKTOP=OFF -DVEXALON_TESTS=OFF -DVEXALON_BENCH=OFF "$@" \
    >"$dir.log" 2>&1 && cmake --build "$dir" -j"$(nproc)" --target vexalon-render >>"$dir.log" 2>&1 ||
    { tail -30 "$dir.log"; exit 1; }
}
# The program in a build of any release: cli/ now, tools/ before.
program() {
  local binary
  for binary in "$1"/cli/vexalon-render "$1"/tools/vexalon-render; do
    [[ -x $binary ]] && { echo "$binary"; return; }
  done
  echo "no vexalon-render in $1" >&2
  return 1
}

echo "building HEAD hardened and $([[ -n $baseline ]] && echo "$baseline as it builds" || echo "HEAD with VEXALON_HARDEN=OFF")"
# export COMMIT DIR: the commit's files, as git holds them.
export_commit() {
  rm -rf "$2"
  mkdir -p "$2"
  git archive "$1" | tar -x -C "$2"
}
export_commit HEAD "$root/source"
build "$root/hardened" "$root/source"
if [[ -n $baseline ]]; then
  export_commit "$baseline" "$root/baseline-source"
  build "$root/baseline" "$root/baseline-source"
else
  build "$root/baseline" "$root/source" -DVEXALON_HARDEN=OFF
fi
a=$(program "$root/hardened")
b=$(program "$root/baseline")

cpu=${CPU:-$(taskset -cp $$ | sed 's/.*: //; s/.*[,-]//')}
python3 - "$a" "$b" "${REPEAT:-15}" "$cpu" "$root" <<'EOF'
import os, statistics, subprocess, sys, time
a, b, repeat, cpu, root = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
os.sched_setaffinity(0, {cpu})

def run(binary):
    begun = time.perf_counter()
    p = subprocess.Popen([binary, "--threads", "1", "-o", os.path.join(root, "picture.png")],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = status
    if status:
        sys.exit(f"{binary} failed")
    return usage.ru_utime + usage.ru_stime, time.perf_counter() - begun

run(a), run(b)
rows = [(run(a), run(b)) for _ in range(repeat)]
for name, side in (("hardened", 0), ("baseline", 1)):
    cpu_s = statistics.median(r[side][0] for r in rows)
    wall_s = statistics.median(r[side][1] for r in rows)
    print(f"{name:<9} median processor {cpu_s:.3f} s, wall {wall_s:.3f} s")
for what, k in (("processor", 0), ("wall", 1)):
    ratios = [r[0][k] / r[1][k] for r in rows]
    print(f"hardened / baseline, {what} time: {statistics.median(ratios):.3f}"
          f" ({min(ratios):.3f} to {max(ratios):.3f}), {repeat} pairs on processor {cpu}")
EOF

if command -v valgrind >/dev/null; then
  for side in hardened baseline; do
    binary=$(program "$root/$side")
    valgrind --tool=callgrind --callgrind-out-file="$root/$side.callgrind" "$binary" --threads 1 \
      -o "$root/$side.png" >"$root/$side.callgrind.log" 2>&1 &
  done
  wait
  for side in hardened baseline; do
    echo "$side: $(sed -n 's/.*Collected : //p' "$root/$side.callgrind.log") instructions"
  done
  cmp -s "$root/hardened.png" "$root/baseline.png" && echo "the same picture, byte for byte" ||
    echo "the pictures differ"
fi
