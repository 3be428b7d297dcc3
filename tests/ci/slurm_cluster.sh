#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A Slurm cluster of several nodes on one machine, for tests: each node is a slurmd in a network
# namespace and a UTS namespace of its own (so its own address and hostname), on a bridge in one
# more network namespace, the hub, where slurmctld listens. munged and slurmctld share the host's
# file system, hostname and processes; only their network is the hub's, so that no address is
# ever added to the host's own network. Every state, spool, log, pid and namespace file lives in
# DIR; the folder is the shared folder of the cluster.
#
#   slurm_cluster.sh up DIR [NODES [CPUS]]   start the cluster (again), NODES nodes (default 3) of
#                                           CPUS CPUs each (default: the cores over the nodes, at
#                                           least 1); nothing to do if it is up already
#   slurm_cluster.sh down DIR                stop every daemon by its process id, every process
#                                           left in the nodes, and remove the namespaces
#   slurm_cluster.sh kill-node DIR N         lose node N: kill every process in its namespace
#   slurm_cluster.sh start-node DIR N        start node N's slurmd again (after kill-node)
#
# After `up`, `source DIR/env` sets SLURM_CONF and puts DIR/bin first on PATH: there sbatch,
# squeue, scontrol, scancel and sinfo run in the hub's network. Partitions: "all" (the default)
# over every node, and "first1", "first2", ... over the first 1, 2, ... nodes. Needs root and
# Debian's munge, slurmctld, slurmd, slurm-client and iproute2.
set -euo pipefail
# shellcheck source=tests/ci/slurm_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/slurm_lib.sh"

readonly name=slurm_cluster
# A private subnet that exists only on the bridge and the links in the namespaces made here.
readonly subnet=10.231.86
log() { printf '%s: %s\n' "$name" "$*" >&2; }
fail() {
  log "$*"
  exit 1
}

# The process id in pid file $1 if that process still runs program $2.
running_pid() {
  local file=$1 program=$2 pid
  [[ -f $file ]] || return 1
  pid=$(<"$file")
  [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null || return 1
  [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == "$(readlink -f "$(command -v "$program")")" ]] ||
    return 1
  echo "$pid"
}

# Starts program $2... in the background, its process id into pid file $1; output to log $3.
# setsid without a fork (the script has no job control, so the child leads no group) and nsenter
# both exec, so that $! is the daemon's own process id. The daemon gets no other open file of
# the caller's (such as the lock of `flock`, which it would hold for its whole life).
start_daemon() {
  local pidfile=$1 logfile=$2
  shift 2
  (
    for fd in /proc/self/fd/*; do
      fd=${fd##*/}
      ((fd > 2)) && eval "exec $fd>&-"
    done
    exec setsid "$@" >>"$logfile" 2>&1 </dev/null
  ) &
  echo $! >"$pidfile"
}

# Stops the processes of pid files $2... (of program $1) together: SIGTERM, then SIGKILL after 20 s.
stop_daemons() {
  local program=$1 file pid deadline=$((SECONDS + 20))
  shift
  local -a pids=()
  for file in "$@"; do
    if pid=$(running_pid "$file" "$program"); then
      kill "$pid" 2>/dev/null || true
      pids+=("$pid")
    fi
    rm -f "$file"
  done
  for pid in "${pids[@]}"; do
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.05; done
    if kill -0 "$pid" 2>/dev/null; then
      log "$program ($pid) did not stop; killing it"
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
}

# The process ids of every process in the network namespace of file $1.
namespace_pids() {
  local inode
  inode=$(stat -L -c %i "$1")
  find /proc/[0-9]*/ns/net -maxdepth 0 -lname "net:\[$inode\]" 2>/dev/null | cut -d/ -f3 || true
}

# Kills every process in the network namespace of file $1 and waits until none is left.
kill_namespace() {
  local deadline=$((SECONDS + 20)) pids
  while pids=$(namespace_pids "$1") && [[ -n $pids ]]; do
    ((SECONDS < deadline)) || fail "processes $(tr '\n' ' ' <<<"$pids")in $1 do not end"
    # shellcheck disable=SC2086
    kill -KILL $pids 2>/dev/null || true
    sleep 0.1
  done
}

# A file that keeps a new namespace of kind $1 (net or uts) alive; hostname $3 for uts.
make_namespace() {
  local kind=$1 file=$2
  : >"$file"
  if [[ $kind == uts ]]; then
    unshare --uts="$file" hostname "$3"
  else
    unshare --net="$file" ip link set lo up
  fi
}

drop_namespace() {
  [[ -e $1 ]] || return 0
  if mountpoint -q "$1" 2>/dev/null || findmnt --noheadings "$1" >/dev/null 2>&1; then
    umount "$1" || umount --lazy "$1"
  fi
  rm -f "$1"
}

node_count() { cat "$dir/nodes"; }

write_conf() {
  local nodes=$1 cpus=$2 host i
  host=$(hostname -s)
  {
    echo "# A cluster of $nodes nodes on one machine for tests; every file lives in $dir."
    echo "ClusterName=vexalon-cluster"
    # slurmctld insists on the host's own short name; its address is the hub's.
    echo "SlurmctldHost=$host($subnet.1)"
    cat <<CONF
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
# A requeued job waits for the credentials of its first start to expire (120 s by default).
AuthInfo=socket=$dir/munge/munge.socket,cred_expire=10
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool/%n
SlurmctldPidFile=$dir/run/slurmctld.own.pid
SlurmdPidFile=$dir/run/slurmd-%n.own.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd-%n.log
$(slurm_common_conf)
# A node that answers again is back in service; a lost node's batch jobs are started again.
ReturnToService=2
JobRequeue=1
# A node that does not answer for 6 s is down (300 s by default); slurmctld asks every 2 s.
SlurmdTimeout=6
# Finished jobs stay visible to scontrol for ten minutes.
MinJobAge=600
SchedulerType=sched/backfill
# Test pending jobs (dependencies, requeued tasks) every second rather than every minute.
SchedulerParameters=sched_interval=1
KillWait=5
CONF
    for ((i = 1; i <= nodes; i++)); do
      echo "NodeName=node$i NodeAddr=$subnet.$((10 + i)) NodeHostname=node$i CPUs=$cpus State=UNKNOWN"
    done
    echo "PartitionName=all Nodes=node[1-$nodes] Default=YES MaxTime=INFINITE State=UP"
    for ((i = 1; i <= nodes; i++)); do
      echo "PartitionName=first$i Nodes=node[1-$i] MaxTime=INFINITE State=UP"
    done
  } >"$dir/slurm.conf"
}

# Commands that talk to slurmctld, run in the hub's network.
write_bin() {
  local tool
  mkdir -p "$dir/bin"
  for tool in sbatch squeue scontrol scancel sinfo srun sacct; do
    printf '#!/bin/sh\nexport SLURM_CONF=%q\nexec nsenter --net=%q %q "$@"\n' "$dir/slurm.conf" \
      "$dir/ns/hub" "$(command -v "$tool")" >"$dir/bin/$tool"
    chmod 755 "$dir/bin/$tool"
  done
  printf 'export SLURM_CONF=%q\nexport PATH=%q:"$PATH"\n' "$dir/slurm.conf" "$dir/bin" >"$dir/env"
}

hub() { nsenter --net="$dir/ns/hub" "$@"; }

make_network() {
  local nodes=$1 i holder
  make_namespace net "$dir/ns/hub"
  hub ip link add vxbridge type bridge
  hub ip address add "$subnet.1/24" dev vxbridge
  hub ip link set vxbridge up
  for ((i = 1; i <= nodes; i++)); do
    make_namespace net "$dir/ns/node$i"
    make_namespace uts "$dir/ns/node$i.uts" "node$i"
    # ip moves a link into a namespace by a process of it: one that waits briefly there.
    nsenter --net="$dir/ns/node$i" sleep 30 &
    holder=$!
    # Not before it is there: until nsenter has entered, its network is the machine's own.
    local want deadline=$((SECONDS + 10))
    want="net:[$(stat -L -c %i "$dir/ns/node$i")]"
    until [[ $(readlink "/proc/$holder/ns/net" 2>/dev/null) == "$want" ]]; do
      ((SECONDS < deadline)) || { echo "slurm_cluster: node$i's namespace not entered" >&2; return 1; }
      sleep 0.01
    done
    hub ip link add "vxnode$i" type veth peer name eth0 netns "$holder"
    kill "$holder"
    wait "$holder" 2>/dev/null || true
    hub ip link set "vxnode$i" master vxbridge up
    nsenter --net="$dir/ns/node$i" ip address add "$subnet.$((10 + i))/24" dev eth0
    nsenter --net="$dir/ns/node$i" ip link set eth0 up
  done
}

start_node() {
  local i=$1
  running_pid "$dir/run/slurmd-node$i.pid" slurmd >/dev/null && return 0
  SLURM_CONF=$dir/slurm.conf start_daemon "$dir/run/slurmd-node$i.pid" "$dir/log/slurmd-node$i.out" \
    nsenter --net="$dir/ns/node$i" --uts="$dir/ns/node$i.uts" slurmd -D -N "node$i"
}

# Waits until node $1 (or every node) is idle, at most 60 s.
wait_idle() {
  local want=${1:-all} deadline=$((SECONDS + 60)) states
  local -a which=()
  [[ $want == all ]] || which=(--nodes="$want")
  while ((SECONDS < deadline)); do
    states=$("$dir/bin/sinfo" --noheader --Node --partition=all "${which[@]}" --format=%T 2>/dev/null || true)
    if [[ -n $states ]] && ! grep -qv '^idle$' <<<"$states"; then return 0; fi
    sleep 0.2
  done
  log "the nodes did not become idle within 60 s (states: $(tr '\n' ' ' <<<"${states:-none}")); logs follow"
  tail -n 20 "$dir"/log/*.log >&2 || true
  return 1
}

is_up() {
  [[ -f $dir/nodes ]] || return 1
  running_pid "$dir/run/munged.pid" munged >/dev/null &&
    running_pid "$dir/run/slurmctld.pid" slurmctld >/dev/null || return 1
  local i
  for ((i = 1; i <= $(node_count); i++)); do
    running_pid "$dir/run/slurmd-node$i.pid" slurmd >/dev/null || return 1
  done
}

cmd_up() {
  local nodes=${1:-3} cpus=${2:-}
  [[ $nodes =~ ^[1-9][0-9]?$ ]] || fail "the node count must be from 1 to 99, not '$nodes'"
  [[ -n $cpus ]] || cpus=$(($(nproc) / nodes > 0 ? $(nproc) / nodes : 1))
  [[ $cpus =~ ^[1-9][0-9]{0,3}$ ]] || fail "the CPU count must be a whole number from 1, not '$cpus'"
  if is_up && [[ $(node_count) == "$nodes" ]] && grep -q "CPUs=$cpus " "$dir/slurm.conf"; then
    log "already up: $nodes nodes of $cpus CPUs in $dir"
    return 0
  fi
  cmd_down
  mkdir -p "$dir"/{munge,state,spool,log,run,ns}
  chmod 700 "$dir/munge"
  echo "$nodes" >"$dir/nodes"
  local i key=$dir/munge/munge.key
  for ((i = 1; i <= nodes; i++)); do mkdir -p "$dir/spool/node$i"; done
  mungekey --create --keyfile="$key" --force
  chmod 400 "$key"
  write_conf "$nodes" "$cpus"
  write_bin
  make_network "$nodes"

  # munged refuses root without --force; here root is the only user there is.
  start_daemon "$dir/run/munged.pid" "$dir/log/munged.out" munged --foreground --force \
    --key-file="$key" --socket="$dir/munge/munge.socket" --pid-file="$dir/munge/munged.pid" \
    --seed-file="$dir/munge/munged.seed" --log-file="$dir/log/munged.log"
  local deadline=$((SECONDS + 20))
  until [[ -S $dir/munge/munge.socket ]]; do
    ((SECONDS < deadline)) || fail "munged did not open its socket; $(cat "$dir/log/munged.log" 2>/dev/null)"
    sleep 0.1
  done
  SLURM_CONF=$dir/slurm.conf start_daemon "$dir/run/slurmctld.pid" "$dir/log/slurmctld.out" \
    nsenter --net="$dir/ns/hub" slurmctld -D -i
  for ((i = 1; i <= nodes; i++)); do start_node "$i"; done
  wait_idle
  log "up in $dir: $("$dir/bin/sinfo" --noheader --Node --partition=all --format='%N %c' | tr '\n' ',' |
    sed 's/ / CPUs=/g; s/,$//') (slurmctld on $(hostname -s), $subnet.1)"
}

cmd_down() {
  [[ -d $dir ]] || return 0
  local i nodes=0 ns
  [[ -f $dir/nodes ]] && nodes=$(node_count)
  local -a slurmds=()
  for ((i = 1; i <= nodes; i++)); do slurmds+=("$dir/run/slurmd-node$i.pid"); done
  stop_daemons slurmd "${slurmds[@]}"
  # What the nodes ran (job steps, renders) is in their namespaces, and nowhere else.
  for ns in "$dir"/ns/node*; do
    [[ -e $ns && $ns != *.uts ]] && findmnt --noheadings "$ns" >/dev/null 2>&1 && kill_namespace "$ns"
  done
  stop_daemons slurmctld "$dir/run/slurmctld.pid"
  stop_daemons munged "$dir/run/munged.pid"
  if [[ -e $dir/ns/hub ]] && findmnt --noheadings "$dir/ns/hub" >/dev/null 2>&1; then
    kill_namespace "$dir/ns/hub"
  fi
  for ns in "$dir"/ns/*; do [[ -e $ns ]] && drop_namespace "$ns"; done
  rm -f "$dir/nodes"
}

node_number() {
  [[ $1 =~ ^[1-9][0-9]?$ && -f $dir/nodes ]] && (($1 <= $(node_count))) ||
    fail "no node '$1' in $dir"
}

cmd_kill_node() {
  node_number "${1:-}"
  kill_namespace "$dir/ns/node$1"
  rm -f "$dir/run/slurmd-node$1.pid"
  log "node$1 lost: every process in its namespace killed"
}

cmd_start_node() {
  node_number "${1:-}"
  start_node "$1"
  wait_idle "node$1"
  log "node$1 is back"
}

(($# >= 2)) || fail "usage: $name.sh up|down|kill-node|start-node DIR [ARGUMENT...]"
command=$1
dir=$2
shift 2
[[ $command != up ]] || mkdir -p "$dir"
[[ ! -d $dir ]] || dir=$(cd "$dir" && pwd)
case $command in
  up) cmd_up "$@" ;;
  down) cmd_down ;;
  kill-node) cmd_kill_node "$@" ;;
  start-node) cmd_start_node "$@" ;;
  *) fail "unknown command '$command'" ;;
esac
