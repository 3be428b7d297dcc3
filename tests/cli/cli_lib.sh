# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the vexalon-render command-line tests: a scratch directory (removed on exit) made the
# current one, and the helpers the tests check with. Source it after setting RENDER.

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A parameter file with these keys (CR LF lines); the keys left out take their defaults.
key() {
  local file=$1
  shift
  printf '[Vexalon_v1.1]\r\n' >"$file"
  for line in "$@"; do printf '%s\r\n' "$line" >>"$file"; done
}

# The command must fail with exit status 2 and say why.
refused() {
  local what=$1
  shift
  local status=0
  "$RENDER" "$@" >out.log 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "$what: exit status $status, not 2 ($(cat out.log))"
  grep -q '^vexalon-render: ' out.log || fail "$what: no message"
}

same() { cmp -s "$1" "$2" || fail "$1 and $2 differ"; }

# Waits for the process to end, at most `limit` seconds (a hang, not a speed goal); its status
# in ended.
ended_within() {
  local pid=$1 limit=$2 waited=0
  while kill -0 "$pid" 2>/dev/null; do
    sleep 0.05
    waited=$((waited + 1))
    [ "$waited" -lt $((limit * 20)) ] || fail "the run did not stop within $limit seconds"
  done
  ended=0
  wait "$pid" || ended=$?
}
