#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The front page's pictures are what its own commands give: every `vexalon-render ... -o
# doc/images/NAME.png` quoted in README.md is run from the repository's top folder with the
# picture written elsewhere, and must give the checked-in file byte for byte. A renderer change
# that moves a picture's bytes must bring the new picture along.
# Usage: readme_pictures_test.sh VEXALON_RENDER SOURCE_DIR
set -euo pipefail
RENDER=$(realpath "$1")
SOURCE=$(realpath "$2")
# shellcheck source=cli_lib.sh
source "$(dirname "$0")/cli_lib.sh"
out=$WORK

# shellcheck disable=SC2016 # the backticks are the README's, not a command
mapfile -t commands < <(grep -o '`vexalon-render [^`]* -o doc/images/[A-Za-z0-9_-]*\.png`' \
  "$SOURCE/README.md" | tr -d '`')
((${#commands[@]} >= 2)) || fail "README.md quotes ${#commands[@]} picture commands, not the two it shows"
for command in "${commands[@]}"; do
  read -r -a words <<<"$command"
  picture=${words[-1]}
  words[-1]=$out/$(basename "$picture")
  (cd "$SOURCE" && "$RENDER" "${words[@]:1}" >"$out/run.log" 2>&1) ||
    fail "$command: $(cat "$out/run.log")"
  cmp -s "$SOURCE/$picture" "${words[-1]}" ||
    fail "$picture is not what \"$command\" gives now: run it again from the top folder"
done
