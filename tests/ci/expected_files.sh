# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the install checks and the package check, with HERE set to tests/ci.

# The files that installed_files.txt gives package $1, and the farm scripts as its examples.
expected_files() {
  local script
  awk -v package="$1" '!/^#/ && $1 == package { print $2 }' "$HERE/installed_files.txt"
  if [[ $1 == vexalon-render ]]; then
    for script in "$HERE"/../../cli/farm/*; do
      echo "share/doc/vexalon-render/examples/${script##*/}"
    done
  fi
}
