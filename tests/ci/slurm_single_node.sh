#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A single-node Slurm cluster for tests: munged, slurmctld and slurmd of Debian's packages, run as
# root in the foreground (so that their process ids are known), with every state, spool, log and
# pid file in one temporary folder. Sourced, it provides:
#   slurm_start DIR   start the daemons with their files in DIR; exports SLURM_CONF
#   slurm_stop        stop the daemons it started, by process id
#   slurm_wait_idle SECONDS   wait until the queue is empty, at most SECONDS
# The caller sets `trap slurm_stop EXIT`.

# shellcheck source=tests/ci/slurm_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/slurm_lib.sh"

SLURM_TEST_PIDS=()

slurm_log() { printf 'slurm: %s\n' "$*" >&2; }

# The first port from $1 on that nothing listens on.
slurm_free_port() {
  local port=$1
  while (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
  echo "$port"
}

slurm_write_conf() {
  local dir=$1 host cpus memory ctld_port node_port
  host=$(hostname -s)
  cpus=$(nproc)
  memory=$(awk '/^MemTotal:/ { print int($2 / 1024) }' /proc/meminfo)
  ctld_port=$(slurm_free_port 6817)
  node_port=$(slurm_free_port $((ctld_port + 1)))
  cat >"$dir/slurm.conf" <<CONF
# A one-machine cluster for tests; every file lives in $dir.
ClusterName=vexalon-test
# Loopback addresses, so that the host name need not resolve.
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
$(slurm_common_conf)
ReturnToService=2
# Finished jobs stay visible to scontrol for ten minutes.
MinJobAge=600
SchedulerType=sched/backfill
# Test pending jobs (those waiting for a dependency) every 2 s rather than every minute.
SchedulerParameters=sched_interval=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
}

# Waits until `scontrol ping` and `sinfo` see the node idle, at most 60 s.
slurm_wait_ready() {
  local deadline=$((SECONDS + 60)) state
  while ((SECONDS < deadline)); do
    state=$(sinfo --noheader --format=%T 2>/dev/null || true)
    if [[ $state == idle* ]]; then return 0; fi
    sleep 0.5
  done
  slurm_log "the node did not become idle within 60 s (state: ${state:-none}); logs follow"
  tail -n 30 "$SLURM_TEST_DIR"/log/*.log >&2 || true
  return 1
}

slurm_start() {
  SLURM_TEST_DIR=$1
  mkdir -p "$SLURM_TEST_DIR"/{munge,state,spool,log}
  chmod 700 "$SLURM_TEST_DIR" "$SLURM_TEST_DIR/munge"
  local key=$SLURM_TEST_DIR/munge/munge.key
  mungekey --create --keyfile="$key" --force
  chmod 400 "$key"
  slurm_write_conf "$SLURM_TEST_DIR"
  export SLURM_CONF=$SLURM_TEST_DIR/slurm.conf

  # munged refuses root without --force; here root is the only user there is.
  munged --foreground --force --key-file="$key" --socket="$SLURM_TEST_DIR/munge/munge.socket" \
    --pid-file="$SLURM_TEST_DIR/munge/munged.pid" --seed-file="$SLURM_TEST_DIR/munge/munged.seed" \
    --log-file="$SLURM_TEST_DIR/log/munged.log" >>"$SLURM_TEST_DIR/log/munged.out" 2>&1 &
  SLURM_TEST_PIDS+=($!)
  local deadline=$((SECONDS + 20))
  until [[ -S $SLURM_TEST_DIR/munge/munge.socket ]]; do
    if ((SECONDS >= deadline)); then
      slurm_log "munged did not open its socket"
      cat "$SLURM_TEST_DIR/log/munged.log" >&2 || true
      return 1
    fi
    sleep 0.2
  done

  slurmctld -D >>"$SLURM_TEST_DIR/log/slurmctld.out" 2>&1 &
  SLURM_TEST_PIDS+=($!)
  slurmd -D >>"$SLURM_TEST_DIR/log/slurmd.out" 2>&1 &
  SLURM_TEST_PIDS+=($!)
  slurm_wait_ready
  slurm_log "single-node cluster up: $(sinfo --noheader --format='%N, %c CPUs, %m MiB, %T')"
}

slurm_stop() {
  local i pid
  # Stop in reverse order: slurmd, slurmctld, munged.
  for ((i = ${#SLURM_TEST_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${SLURM_TEST_PIDS[i]}
    kill "$pid" 2>/dev/null || true
  done
  # Give them 20 s to save their state, then kill what is left.
  local deadline=$((SECONDS + 20))
  for pid in "${SLURM_TEST_PIDS[@]}"; do
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
      slurm_log "process $pid did not stop; killing it"
      kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
  done
  SLURM_TEST_PIDS=()
}

slurm_wait_idle() {
  local limit=$1 deadline=$((SECONDS + $1))
  while [[ -n $(squeue --noheader --format=%i) ]]; do
    if ((SECONDS >= deadline)); then
      slurm_log "jobs still queued after $limit s:"
      squeue >&2
      return 1
    fi
    sleep 0.5
  done
}
