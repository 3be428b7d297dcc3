#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The render farm scripts of cli/farm on a Slurm cluster of three nodes on this machine
# (tests/ci/slurm_cluster.sh: a slurmd in a network and UTS namespace of its own for each node,
# slurmctld and munged beside them): an animation as a job array over the nodes, a poster in
# tiles joined by the dependent job, a coloured mesh in six slabs joined the same way, and a node
# lost while it renders, once finished by Slurm's
# requeue alone and once by submitting the missing tasks again (cli/farm/animation-state.sh).
# Every frame, the poster and the mesh must equal, byte for byte, what one vexalon-render process
# writes.
#
#   tests/ci/slurm_cluster_farm.sh BUILD
#
# Needs root. Each node gets a third of the cores (at least one). The daemons are stopped, and
# the temporary folder removed, when the script ends.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
build=$(cd "${1:?usage: slurm_cluster_farm.sh BUILD}" && pwd)
export VEXALON_RENDER=$build/cli/vexalon-render
farm=$repo/cli/farm
cluster=$repo/tests/ci/slurm_cluster.sh
SLURM_TEST_NAME=slurm_cluster_farm
# shellcheck source=tests/ci/slurm_lib.sh
source "$repo/tests/ci/slurm_lib.sh"
[[ -x $VEXALON_RENDER ]] || { echo "slurm_cluster_farm: no $VEXALON_RENDER; build first" >&2; exit 2; }

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q --no-install-recommends munge slurmctld slurmd slurm-client iproute2 \
  util-linux >/dev/null

# The shared folder of the cluster: the keys, the frames, the jobs' output; the cluster's own
# files in its folder "cluster".
work=$(mktemp -d /tmp/vexalon-cluster.XXXXXX)
finish() {
  local status=$?
  if ((status != 0)); then
    echo "slurm_cluster_farm: FAILED; the jobs' output and the daemons' logs follow" >&2
    tail -n 20 "$work"/logs/* "$work"/cluster/log/* >&2 2>/dev/null || true
  fi
  bash "$cluster" down "$work/cluster" || true
  rm -rf "$work"
}
trap finish EXIT

cores=$(nproc)
cpus=$((cores / 3 > 0 ? cores / 3 : 1))
start=$SECONDS
bash "$cluster" up "$work/cluster" 3 "$cpus"
# shellcheck source=/dev/null
source "$work/cluster/env"
cd "$work"
mkdir logs one one-big
echo "slurm_cluster_farm: $cores cores; three nodes of $cpus CPUs, up in $((SECONDS - start)) s"

# The nodes that the output files $@ name as where a task ran.
nodes_of() { grep -ho ' on node[0-9]*' "$@" | sed 's/^ on //' | sort -u | paste -sd ' '; }

write_keyframes
keys=(key0.vxn key1.vxn key2.vxn)

# --- An animation of 12 frames as an array of six tasks over the three nodes. ---
start=$SECONDS
"$VEXALON_RENDER" --animate "${keys[@]}" --frames 12 --size 640x480 --threads "$cores" \
  -o one/f_%04d.png >logs/one.log 2>&1
job=$(sbatch --parsable --array=0-5 --cpus-per-task="$cpus" --output='logs/animation-%A_%a.out' \
  "$farm/render-animation.sbatch" 12 'farm/f_%04d.png' "${keys[@]}" -- --size 640x480)
wait_job "$job" 180
same_frames farm one strict
used=$(nodes_of logs/animation-*.out)
(($(wc -w <<<"$used") > 1)) || fail "the animation's tasks all ran on $used"
echo "slurm_cluster_farm: 12 frames in six tasks on $used: all equal to one process's;" \
  "$((SECONDS - start)) s"

# --- A 3 x 2 poster: the tiles as an array over the nodes, the join a job that depends on it. ---
start=$SECONDS
"$VEXALON_RENDER" --params key1.vxn --size 643x481 --threads "$cores" -o poster-one.png \
  >logs/poster-one.log 2>&1
read -r tilejob joinjob <<<"$(SBATCH_OUTPUT='logs/%x-%A_%a.out' "$farm/submit-poster.sh" -c "$cpus" \
  key1.vxn 643x481 3x2 tiles poster.png)"
wait_job "$tilejob" 180
wait_job "$joinjob" 60
cmp poster.png poster-one.png || fail "the joined poster differs from the single run's"
used=$(nodes_of logs/vexalon-poster-tile-*.out)
(($(wc -w <<<"$used") > 1)) || fail "the poster's tiles all ran on $used"
echo "slurm_cluster_farm: poster of 3 x 2 tiles on $used, joined on $(nodes_of logs/vexalon-poster-join-*.out):" \
  "equal to one process's; $((SECONDS - start)) s"

# --- A coloured PLY mesh in six slabs over the nodes, the join a job that depends on them. ---
start=$SECONDS
"$VEXALON_RENDER" --params key2.vxn --mesh 160 --mesh-colours --threads "$cores" -o mesh-one.ply \
  >logs/mesh-one.log 2>&1
read -r slabjob joinjob <<<"$(SBATCH_OUTPUT='logs/%x-%A_%a.out' "$farm/submit-mesh.sh" -c "$cpus" \
  key2.vxn 160 6 parts mesh.ply -- --mesh-colours)"
wait_job "$slabjob" 180
wait_job "$joinjob" 60
cmp mesh.ply mesh-one.ply || fail "the joined mesh differs from the single run's"
used=$(nodes_of logs/vexalon-mesh-slab-*.out)
(($(wc -w <<<"$used") > 1)) || fail "the mesh's slabs all ran on $used"
echo "slurm_cluster_farm: mesh of 160 cells in 6 slabs on $used, joined on" \
  "$(nodes_of logs/vexalon-mesh-join-*.out): equal to one process's; $((SECONDS - start)) s"

# --- A node lost while it renders. ---
readonly frames=18
readonly size=960x720
"$VEXALON_RENDER" --animate "${keys[@]}" --frames "$frames" --size $size --threads "$cores" \
  -o one-big/f_%04d.png >logs/one-big.log 2>&1

# Submits the 18 frames into folder $1 as three tasks (options $2...), one on each node.
submit_big() {
  local folder=$1
  shift
  sbatch --parsable --array=0-2 --cpus-per-task="$cpus" --output="logs/$folder-%A_%a.out" "$@" \
    "$farm/render-animation.sbatch" "$frames" "$folder/f_%04d.png" "${keys[@]}" -- --size $size
}

# Kills the node that task $2 of job $1 (output into folder $3) runs on, once the task has
# written its first frame: at once when a temporary file of its next frames appears, else when
# its third frame is there (three more are still to come). Prints the node.
lose_node_of() {
  local job=$1 task=$2 folder=$3 out first node i deadline=$((SECONDS + 120))
  out=logs/$folder-${job}_$task.out
  first=$((task * frames / 3))
  until [[ -f $folder/$(printf 'f_%04d.png' "$first") ]]; do
    ((SECONDS < deadline)) || fail "task $task of job $job wrote no frame in 120 s"
    sleep 0.02
  done
  node=$(grep -o ' on node[0-9]*' "$out" | head -n 1 | sed 's/ on node//')
  [[ -n $node ]] || fail "$out does not tell the node"
  local -a temporaries=()
  for ((i = first + 1; i < first + frames / 3; i++)); do
    temporaries+=("$(printf '%s/.f_%04d.png' "$folder" "$i").vexalon-tmp-??????")
  done
  local -a found=()
  shopt -s nullglob
  while [[ ! -f $folder/$(printf 'f_%04d.png' $((first + 2))) ]]; do
    # shellcheck disable=SC2068,SC2206  # the patterns are to be expanded
    found=(${temporaries[@]})
    ((${#found[@]} == 0)) || break
    ((SECONDS < deadline)) || fail "task $task of job $job stalled"
    sleep 0.005
  done
  bash "$cluster" kill-node "$work/cluster" "$node" >&2
  # shellcheck disable=SC2068,SC2206
  found=(${temporaries[@]})
  shopt -u nullglob
  echo "slurm_cluster_farm: lost node$node while task $task rendered;" \
    "${found[*]:-no temporary file} left behind" >&2
  echo "$node"
}

# Once by Slurm alone: the task of the lost node is requeued and runs again on another node.
start=$SECONDS
job=$(submit_big requeued)
node=$(lose_node_of "$job" 1 requeued)
wait_job "$job" 300
restarts=$(scontrol --oneliner show job "${job}_1" | grep -o 'Restarts=[0-9]*')
[[ $restarts != Restarts=0 ]] || fail "task 1 of job $job was not requeued ($restarts)"
same_frames requeued one-big strict
out=logs/requeued-${job}_1.out
grep -q "on node$node (job ${job}_1, attempt 1)" "$out" ||
  fail "$out lost the first attempt's messages: $(cat "$out")"
grep -q "attempt 2)" "$out" || fail "$out has no second attempt: $(cat "$out")"
echo "slurm_cluster_farm: node$node lost; Slurm requeued its task, which ran again on" \
  "$(grep 'attempt 2)' "$out" | grep -o 'node[0-9]*'); all $frames frames complete and equal," \
  "no temporary file; $((SECONDS - start)) s"
bash "$cluster" start-node "$work/cluster" "$node"

# Once by submitting again what is missing: the tasks may not be requeued.
start=$SECONDS
job=$(submit_big resubmitted --no-requeue)
node=$(lose_node_of "$job" 2 resubmitted)
wait_job "$job" 120 'COMPLETED|NODE_FAIL'
# A temporary file as a render killed while it writes leaves it, beside a missing frame of task 2.
if [[ ! -f resubmitted/f_0017.png ]]; then
  head -c 3000 one-big/f_0017.png >resubmitted/.f_0017.png.vexalon-tmp-k1LLed
fi
# A user's files beside a frame of task 2 that is already finished, and beside a missing one.
cp one-big/f_0012.png resubmitted/f_0012.png.backup
cp one-big/f_0017.png resubmitted/f_0017.png.backup
state=(bash "$farm/animation-state.sh" -j "$job" 3 "$frames" 'resubmitted/f_%04d.png' "${keys[@]}" --
  --size "$size")
if "${state[@]}" >logs/state-before.txt; then fail "animation-state finds nothing missing"; fi
cat logs/state-before.txt
grep -q '^animation-state: tasks failed: 2 (NODE_FAIL)$' logs/state-before.txt ||
  fail "animation-state does not tell that task 2 failed"
grep -q '^animation-state: task 2 (frames 12-17) lacks [1-5]$' logs/state-before.txt ||
  fail "animation-state does not tell what task 2 lacks"
grep -q '^animation-state: [1-9][0-9]* temporary file(s) of stopped renders' logs/state-before.txt ||
  fail "animation-state does not tell of the temporary files"
state=(bash "$farm/animation-state.sh" -j "$job" -r -c "$cpus" 3 "$frames" 'resubmitted/f_%04d.png'
  "${keys[@]}" -- --size "$size")
SBATCH_OUTPUT='logs/resubmitted-%A_%a.out' "${state[@]}" >logs/state-resubmit.txt || true
again=$(sed -n 's/^animation-state: submitted tasks 2 again as job \([0-9]*\)$/\1/p' logs/state-resubmit.txt)
[[ -n $again ]] || fail "animation-state did not submit task 2 again: $(cat logs/state-resubmit.txt)"
wait_job "$again" 180
grep -q "removed resubmitted/.f_0017.png.vexalon-tmp-k1LLed" "logs/resubmitted-${again}_2.out" ||
  fail "the resubmitted task did not remove the temporary file: $(cat "logs/resubmitted-${again}_2.out")"
bash "$farm/animation-state.sh" 3 "$frames" 'resubmitted/f_%04d.png' "${keys[@]}" -- --size $size ||
  fail "animation-state finds frames missing after the resubmission"
for frame in 12 17; do
  cmp -s "one-big/f_00$frame.png" "resubmitted/f_00$frame.png.backup" ||
    fail "the resubmitted task removed the user's f_00$frame.png.backup"
  rm "resubmitted/f_00$frame.png.backup"
done
same_frames resubmitted one-big strict
echo "slurm_cluster_farm: node$node lost without requeue; animation-state submitted the failed" \
  "task again; all $frames frames complete and equal, no temporary file; $((SECONDS - start)) s"
