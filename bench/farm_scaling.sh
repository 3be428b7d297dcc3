#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Frames per second of the Slurm farm on 1, 2 and 3 nodes of 4 CPUs each: a 48-frame 1280 x 960
# animation of three keys, as an array of 12 tasks of 4 frames (cli/farm/render-animation.sbatch)
# on the partitions first1, first2 and first3 of a three-node cluster on this machine
# (tests/ci/slurm_cluster.sh), each timed from the submission until the array has left the queue,
# beside one vexalon-render process with 4 threads. Every run's frames are checked against that
# process's. Prints a Markdown table.
#
#   bench/farm_scaling.sh BUILD
#
# Needs root, Debian's munge, slurmctld, slurmd, slurm-client and iproute2, and 12 idle cores for
# figures that mean something. Run it under `flock /tmp/vexalon-slurm.lock` where others share
# the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=$(cd "${1:?usage: farm_scaling.sh BUILD}" && pwd)
export VEXALON_RENDER=$build/cli/vexalon-render
cluster=$repo/tests/ci/slurm_cluster.sh
readonly frames=48 size=1280x960 cpus=4 tasks=12

work=$(mktemp -d /tmp/vexalon-scaling.XXXXXX)
finish() {
  bash "$cluster" down "$work/cluster" || true
  rm -rf "$work"
}
trap finish EXIT
bash "$cluster" up "$work/cluster" 3 "$cpus"
# shellcheck source=/dev/null
source "$work/cluster/env"
cd "$work"
mkdir logs one

"$VEXALON_RENDER" --save-params key0.vxn
sed -e 's/^RotateY=[-0-9.]*/RotateY=40.000000/' -e 's/^4th-Dimension=[-0-9.]*/4th-Dimension=0.300000/' \
  key0.vxn >key1.vxn
sed -e 's/^RotateX=[-0-9.]*/RotateX=-25.000000/' -e 's/^i=[-0-9.]*/i=-0.380000/' key1.vxn >key2.vxn
keys=(key0.vxn key1.vxn key2.vxn)

now() { date +%s.%N; }
rate() { awk -v a="$1" -v b="$2" -v n="$frames" 'BEGIN { printf "%.1f s | %.2f", b - a, n / (b - a) }'; }

start=$(now)
"$VEXALON_RENDER" --animate "${keys[@]}" --frames $frames --size $size --threads $cpus \
  -o one/f_%04d.png >logs/one.log 2>&1
rows=("| one process, $cpus threads | $(rate "$start" "$(now)") |")

for nodes in 1 2 3; do
  start=$(now)
  job=$(sbatch --parsable --partition="first$nodes" --array="0-$((tasks - 1))" \
    --cpus-per-task=$cpus --output="logs/n$nodes-%A_%a.out" "$repo/cli/farm/render-animation.sbatch" \
    $frames "n$nodes/f_%04d.png" "${keys[@]}" -- --size $size)
  while [[ -n $(squeue --noheader --jobs="$job" --format=%i) ]]; do sleep 0.1; done
  end=$(now)
  for file in one/f_*.png; do
    cmp -- "$file" "n$nodes/${file##*/}" || { echo "farm_scaling: n$nodes/${file##*/} differs" >&2; exit 1; }
  done
  rows+=("| Slurm, $nodes node$( ((nodes == 1)) || echo s) × $cpus CPUs | $(rate "$start" "$end") |")
done

echo "$frames frames of $size, three keys; $tasks tasks of $((frames / tasks)) frames;" \
  "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| run | time | frames/s |"
echo "|---|---|---|"
printf '%s\n' "${rows[@]}"
