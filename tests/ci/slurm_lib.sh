# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Shared by the Slurm farm tests (slurm_farm.sh, slurm_cluster_farm.sh): failing with a message,
# waiting for a job, comparing folders of frames, the animation's keyframes. The sourcing script
# sets SLURM_TEST_NAME, the word that starts its messages. slurm_single_node.sh and
# slurm_cluster.sh take the settings their slurm.conf files share from here.

fail() {
  echo "${SLURM_TEST_NAME:-slurm}: $*" >&2
  exit 1
}

# Waits until job $1 has left the queue, at most $2 seconds, and checks that each of its tasks
# ended in a state that the extended regular expression $3 matches (default COMPLETED).
wait_job() {
  local job=$1 limit=$2 want=${3:-COMPLETED} deadline=$((SECONDS + $2)) states
  while [[ -n $(squeue --noheader --jobs="$job" --format=%i 2>/dev/null) ]]; do
    ((SECONDS < deadline)) || { squeue >&2; fail "job $job still queued after $limit s"; }
    sleep 0.1
  done
  states=$(scontrol --oneliner show job "$job" | grep -o 'JobState=[A-Z_]*' | sort | uniq -c)
  if grep -Eqv "JobState=($want)\$" <<<"$states"; then
    fail "job $job ended in other states than $want: $(tr -s " \n" " " <<<"$states")"
  fi
}

# Checks that folder $1 holds the frames f_* (PNG, BMP or OpenEXR) of folder $2, each byte for
# byte the same, and with $3 = strict nothing else (without it, other files are only noted).
same_frames() {
  local got=$1 want=$2 strict=${3:-} file others
  diff <(cd "$got" && ls -d f_*) <(cd "$want" && ls -d f_*) >&2 ||
    fail "$got holds other frames than $want"
  for file in "$want"/f_*; do
    cmp -- "$file" "$got/${file##*/}" || fail "$got/${file##*/} differs from $file"
  done
  others=$(cd "$got" && find . -mindepth 1 ! -name 'f_*' -printf '%P ')
  if [[ -n $others ]]; then
    [[ -z $strict ]] || fail "$got holds files that are no frames: $others"
    echo "${SLURM_TEST_NAME:-slurm}: note: $got holds files that are no frames (a task killed while writing):" \
      "$others"
  fi
}

# Three keyframes in the current folder: key0.vxn the default view, key1.vxn turned and moved in
# the fourth dimension, key2.vxn another constant.
write_keyframes() {
  "$VEXALON_RENDER" --save-params key0.vxn
  sed -e 's/^RotateY=[-0-9.]*/RotateY=40.000000/' \
    -e 's/^4th-Dimension=[-0-9.]*/4th-Dimension=0.300000/' key0.vxn >key1.vxn
  sed -e 's/^RotateX=[-0-9.]*/RotateX=-25.000000/' -e 's/^i=[-0-9.]*/i=-0.380000/' key1.vxn >key2.vxn
}

# The settings both test clusters' slurm.conf share.
slurm_common_conf() {
  cat <<'CONF'
# No cgroups in a container: track processes by their parent ids, bind no tasks.
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
MpiDefault=none
CONF
}
