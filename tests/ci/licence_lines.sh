#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every file git tracks carries the licence line
# "SPDX-License-Identifier: GPL-3.0-or-later" in its first three lines (after a shebang, an XML
# declaration or a format's own first line), but for the few that cannot or need not: the
# licence and the texts for readers, and data in formats that have no comments.
#
#   tests/ci/licence_lines.sh SOURCE_DIR
#
# Exit status 0 when every file carries it, 1 with the list of those that do not.
set -uo pipefail

if [[ $# -ne 1 || ! -d $1 ]]; then
  echo "usage: $0 SOURCE_DIR" >&2
  exit 2
fi
cd "$1" || exit 2

# Not source: the licence itself, texts for readers, a list that xargs reads word by word,
# fuzzer inputs, the manual's pictures, and palette and parameter files exactly as users have
# them.
exempt() {
  case $1 in
    LICENSE | README.md | NEWS | packaging/debian-packages.txt) return 0 ;;
    tests/fuzz/corpus/* | doc/images/*.png) return 0 ;;
    *.map | *.MAP | *.pal | *.PAL | *.vxn | *.VXN) return 0 ;;
  esac
  return 1
}

files=$(git ls-files -z | tr '\0' '\n') || { echo "licence: not a git work tree: $PWD" >&2; exit 2; }
missing=()
while IFS= read -r file; do
  [[ -f $file ]] || continue  # deleted in the work tree, not yet committed
  exempt "$file" && continue
  head -n 3 -- "$file" | grep -q 'SPDX-License-Identifier: GPL-3\.0-or-later' || missing+=("$file")
done <<<"$files"

if ((${#missing[@]})); then
  echo "licence: these files lack the line 'SPDX-License-Identifier: GPL-3.0-or-later'" \
    "in their first three lines:"
  printf '  %s\n' "${missing[@]}"
  exit 1
fi
echo "licence: every tracked source file carries its SPDX line"
