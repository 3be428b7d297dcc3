# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by deb_package.sh and headless_package.sh: the packages' programs carry every hardening
# feature of Debian's dpkg-buildflags (hardening=+all): PIE, stack protector, fortified functions,
# read-only relocations and immediate binding, as hardening-check (devscripts) finds them.
# Control-flow protection is not among the features of this Debian's compiler defaults, and
# hardening-check cannot tell stack clash protection in these programs; neither is asked.

# hardened_programs DEB...: every program under usr/bin of the packages; status 0 when all pass.
hardened_programs() {
  local deb unpacked status=0
  command -v hardening-check >/dev/null || { echo "hardening-check is not installed (devscripts)" >&2; return 1; }
  unpacked=$(mktemp -d)
  for deb in "$@"; do
    dpkg-deb -x "$deb" "$unpacked"
  done
  hardening-check --nocfprotection "$unpacked"/usr/bin/* || status=1
  rm -rf "$unpacked"
  return $status
}
