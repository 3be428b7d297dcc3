#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks what `cmake --install` puts on a desktop, with Debian's own tools: installs the build
# into a staging folder under the prefix /usr, then checks that exactly the files of
# installed_files.txt are there (in a headless build, -DVEXALON_DESKTOP=OFF, those of
# vexalon-render alone), validates the desktop entry (desktop-file-validate), the AppStream data
# (appstreamcli, offline), the MIME type (xmllint, update-mime-database, and Qt's MIME database
# on sample files), the icons' sizes, the manual pages (groff and man with warnings as errors,
# and every option of the programs' --help documented), the changelog (dpkg-parsechangelog)
# and the copyright file; and that the programs, pages, changelog and AppStream data all name
# the project's version.
#
#   tests/ci/install_checks.sh BUILD_DIR
#
# Exit status 0 when every check passed. The staging folder BUILD_DIR/install-check stays for
# inspection after a failure.
set -uo pipefail

if [[ $# -ne 1 || ! -d $1 ]]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$BUILD/install-check
STAGE=$WORK/stage
ROOT=$STAGE/usr
APP_ID=org.vexalon.Vexalon
MIME_TYPE=application/x-vexalon-parameters
FAILED=0

say() { echo "install: $*"; }
fail() {
  say "FAILED: $*"
  FAILED=1
}
# Runs a checker; it passes when it succeeds and writes nothing to standard error.
quiet_check() {
  local what=$1 errors
  shift
  if ! errors=$("$@" 2>&1 >/dev/null) || [[ -n $errors ]]; then
    fail "$what:"$'\n'"$errors"
  fi
}

# The build's version and whether it has the desktop program.
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
HAS_DESKTOP=0
grep -qx 'VEXALON_DESKTOP:BOOL=ON' "$BUILD/CMakeCache.txt" && HAS_DESKTOP=1
[[ -n $VERSION ]] || { fail "$BUILD/CMakeCache.txt names no project version"; exit 1; }
PROGRAMS=(vexalon-render)
tools=(cmake groff man zcat od dpkg-parsechangelog)
if ((HAS_DESKTOP)); then
  PROGRAMS+=(vexalon)
  tools+=(desktop-file-validate appstreamcli xmllint update-mime-database)
fi
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { fail "$tool is not installed"; exit 1; }
done

source "$HERE/expected_files.sh"

say "installing $BUILD into $STAGE"
rm -rf "$WORK"
mkdir -p "$WORK"
DESTDIR=$STAGE cmake --install "$BUILD" --prefix /usr >"$WORK/install.log" 2>&1 ||
  { fail "cmake --install failed: $(cat "$WORK/install.log")"; exit 1; }

say "the installed files"
for package in "${PROGRAMS[@]}"; do expected_files "$package"; done | sort -u >"$WORK/expected"
(cd "$ROOT" && find . ! -type d | sed 's|^\./||' | sort) >"$WORK/installed"
if ! diff -u "$WORK/expected" "$WORK/installed" >"$WORK/files.diff"; then
  fail "the installed files differ from tests/ci/installed_files.txt (- missing, + not listed):"
  sed 1,2d "$WORK/files.diff" | grep '^[-+]' | sed 's/^/  /'
fi
for program in "${PROGRAMS[@]}"; do
  [[ -x $ROOT/bin/$program ]] || fail "bin/$program is not executable"
done

say "version $VERSION everywhere"
for program in "${PROGRAMS[@]}"; do
  answer=$("$ROOT/bin/$program" --version 2>&1)
  [[ $answer == "$program $VERSION" ]] || fail "$program --version says \"$answer\""
  page=$ROOT/share/man/man1/$program.1.gz
  [[ -f $page ]] && ! zcat "$page" | grep -q "^\.TH .* \"Vexalon $VERSION\" " &&
    fail "$program.1 is not headed \"Vexalon $VERSION\""
done

say "the copyright files and changelogs"
for package in "${PROGRAMS[@]}"; do
  doc=$ROOT/share/doc/$package
  [[ -f $doc/copyright && -f $doc/changelog.gz ]] || continue  # reported with the file list
  # Machine-readable (DEP-5), every file under the GPL version 3 or later, its text referred to
  # where Debian keeps it.
  [[ $(head -n 1 "$doc/copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
    fail "$package's copyright file is not in the machine-readable format"
  awk '/^Files: \*$/ { files = 1 } files && /^License: / { print $2; exit }' "$doc/copyright" |
    grep -qx 'GPL-3+' || fail "$package's copyright file does not license Files: * as GPL-3+"
  grep -q '/usr/share/common-licenses/GPL-3' "$doc/copyright" ||
    fail "$package's copyright file does not point to /usr/share/common-licenses/GPL-3"
  zcat "$doc/changelog.gz" >"$WORK/$package.changelog"
  quiet_check "dpkg-parsechangelog on $package's changelog" \
    dpkg-parsechangelog -l "$WORK/$package.changelog" --all
  [[ $(dpkg-parsechangelog -l "$WORK/$package.changelog" -S Version 2>/dev/null) == "$VERSION" ]] ||
    fail "$package's changelog does not begin with version $VERSION"
done

# The desktop program's files: its menu entry, AppStream data, MIME type and icons.
check_desktop_files() {
  say "the desktop entry"
  local DESKTOP=$ROOT/share/applications/$APP_ID.desktop
  if [[ -f $DESKTOP ]]; then
    # Hints (such as two main categories, which are wanted here) are advice, not faults.
    problems=$(desktop-file-validate "$DESKTOP" 2>&1 | grep -v ': hint: ')
    [[ -z $problems ]] || fail "desktop-file-validate: $problems"
    entry() { sed -n "s/^$1=//p" "$DESKTOP"; }
    [[ $(entry Exec) == "vexalon %f" ]] || fail "Exec is \"$(entry Exec)\", not \"vexalon %f\""
    [[ $(entry Icon) == "$APP_ID" ]] || fail "Icon is \"$(entry Icon)\", not \"$APP_ID\""
    [[ ";$(entry MimeType)" == *";$MIME_TYPE;"* ]] || fail "MimeType lacks $MIME_TYPE"
    for category in Graphics Science; do
      [[ ";$(entry Categories)" == *";$category;"* ]] || fail "Categories lack $category"
    done
  fi

  say "the AppStream data"
  METAINFO=$ROOT/share/metainfo/$APP_ID.metainfo.xml
  quiet_check "appstreamcli validate" appstreamcli validate --no-net "$METAINFO"
  # The tree check also finds the desktop entry that the data names as its launcher.
  quiet_check "appstreamcli validate-tree" appstreamcli validate-tree --no-net "$STAGE"

  say "the MIME type"
  MIME_XML=$ROOT/share/mime/packages/vexalon.xml
  quiet_check "xmllint" xmllint --noout "$MIME_XML"
  # A database of the system's types and ours, built as shared-mime-info's trigger builds it.
  DATA=$WORK/data
  mkdir -p "$DATA/mime/packages"
  cp /usr/share/mime/packages/freedesktop.org.xml "$MIME_XML" "$DATA/mime/packages/"
  quiet_check "update-mime-database" env XDG_DATA_DIRS="$DATA" update-mime-database "$DATA/mime"
  SAMPLES=$WORK/samples
  mkdir -p "$SAMPLES"
  printf '[Vexalon_v1.1]\r\nMinX=-1.330000\r\n' >"$SAMPLES/picture.vxn"
  cp "$SAMPLES/picture.vxn" "$SAMPLES/PICTURE.VXN"
  cp "$SAMPLES/picture.vxn" "$SAMPLES/no-ending"
  printf '[Other]\r\nMinX=-1.330000\r\n' >"$SAMPLES/other"
  PROBE=$BUILD/packaging/mime_probe
  if [[ -x $PROBE ]]; then
    XDG_DATA_DIRS=$DATA XDG_DATA_HOME=$WORK/no-home "$PROBE" "$SAMPLES"/* >"$WORK/mime.out"
    # file, type by name and content, type by content alone
    expect_type() {
      grep -qx "$SAMPLES/$1 $2 $3" "$WORK/mime.out" ||
        fail "$1 is seen as \"$(grep "^$SAMPLES/$1 " "$WORK/mime.out")\", not \"$2 $3\""
    }
    expect_type picture.vxn "$MIME_TYPE" "$MIME_TYPE"
    expect_type PICTURE.VXN "$MIME_TYPE" "$MIME_TYPE"
    expect_type no-ending "$MIME_TYPE" "$MIME_TYPE"
    expect_type other text/plain text/plain
  else
    fail "$PROBE has not been built"
  fi

  say "the icons"
  for size in 16 32 48 64 128 256; do
    icon=$ROOT/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png
    [[ -f $icon ]] || continue  # reported with the file list
    # The PNG signature, then the IHDR chunk's width and height (big-endian).
    signature=$(od -An -tx1 -N8 "$icon" | tr -d ' \n')
    read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$icon")
    width=$((w1 << 24 | w2 << 16 | w3 << 8 | w4)) height=$((h1 << 24 | h2 << 16 | h3 << 8 | h4))
    [[ $signature == 89504e470d0a1a0a ]] || fail "$icon is not a PNG"
    ((width == size && height == size)) || fail "$icon is $width x $height, not $size x $size"
  done

  # This version's release first, under the project's licence.
  releases=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$METAINFO" | head -n 1)
  [[ $releases == "$VERSION" ]] || fail "the AppStream data's newest release is \"$releases\""
  grep -q '<project_license>GPL-3.0-or-later</project_license>' "$METAINFO" ||
    fail "the AppStream data does not name the licence GPL-3.0-or-later"
}
((HAS_DESKTOP)) && check_desktop_files

say "the manual pages"
# A page's text as a terminal shows it, wide enough that no option's line breaks.
page_text() { zcat "$1" | groff -man -Tutf8 -P-cbou -rLL=250n -rHY=0 2>/dev/null; }
# $1 page, then the options that its OPTIONS section must describe.
expect_options() {
  local page=$1 option
  shift
  for option in "$@"; do
    page_text "$page" | grep -qE -- "^ {7}([^ ]+, )*$option([ ,]|$)" ||
      fail "$(basename "$page") does not describe $option"
  done
}
for name in "${PROGRAMS[@]}"; do
  page=$ROOT/share/man/man1/$name.1.gz
  [[ -f $page ]] || continue
  quiet_check "groff on $name.1" bash -c "zcat '$page' | groff -man -ww -z -Tutf8"
  quiet_check "man on $name.1" env MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES 'EXIT STATUS' 'SEE ALSO'; do
    page_text "$page" | grep -qx "$section" || fail "$name.1 has no section $section"
  done
done
# Each program's options as its --help lists them.
for name in "${PROGRAMS[@]}"; do
  mapfile -t options < <("$ROOT/bin/$name" --help | grep -oE '^ +-{1,2}[a-z][a-z-]*' | tr -d ' ')
  ((${#options[@]} > 0)) || fail "$name --help lists no options"
  expect_options "$ROOT/share/man/man1/$name.1.gz" "${options[@]}"
done

if ((FAILED)); then
  say "FAILED; the staged files are in $STAGE"
  exit 1
fi
rm -rf "$WORK"
say "all checks passed"
