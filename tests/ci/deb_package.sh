#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a user gets it: makes it with CPack, checks its control data and its
# files, installs it with apt-get, renders the default picture with the installed vexalon-render
# and compares it byte for byte with the build's, opens a parameter file with the installed
# vexalon through its desktop entry, as a file manager does, on a virtual X server (the window's
# caption names the file), closes it, and purges the package again, checking that it leaves
# nothing behind. The desktop, icon and MIME caches are checked after both steps:
# Debian's triggers, not scripts of the package, keep them up to date.
#
#   tests/ci/deb_package.sh BUILD_DIR
#
# Runs as root on a Debian machine that may install packages; the package must not be installed
# before. Needs Xvfb, openbox and xdotool. Exit status 0 when every step passed; the package is
# purged again whatever happened.
set -uo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../e2e/lib.sh
source "$HERE/../e2e/lib.sh"
begin_run deb deb-check "$@"

PACKAGE=vexalon
APP_ID=org.vexalon.Vexalon
MIME_TYPE=application/x-vexalon-parameters
DESKTOP=/usr/share/applications/$APP_ID.desktop
MIME_CACHE=/usr/share/applications/mimeinfo.cache
ICON_CACHE=/usr/share/icons/hicolor/icon-theme.cache
INSTALLED=0

purge() {
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "$PACKAGE" >"$WORK/purge.log" 2>&1
}
finish() {
  ((INSTALLED)) && { say "purging the package"; purge || say "apt-get purge failed"; }
  cleanup
}
trap finish EXIT

((EUID == 0)) || fail "installing a package needs root"
for tool in cpack apt-get dpkg-deb Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
dpkg-query -W "$PACKAGE" >/dev/null 2>&1 && fail "$PACKAGE is installed already; purge it first"
prepare_work

say "making the package: cpack -G DEB"
rm -f "$BUILD"/vexalon_*.deb
(cd "$BUILD" && cpack -G DEB) >"$WORK/cpack.log" 2>&1 || fail "cpack failed: $(tail "$WORK/cpack.log")"
debs=("$BUILD"/vexalon_*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f ${debs[0]} ]]; then fail "cpack made no single vexalon_*.deb"; fi
DEB=${debs[0]}
field() { dpkg-deb -f "$DEB" "$1"; }
ARCH=$(dpkg --print-architecture)
say "$(basename "$DEB"): Depends: $(field Depends)"
[[ $(basename "$DEB") == "${PACKAGE}_$(field Version)_$ARCH.deb" ]] ||
  fail "the file name is not ${PACKAGE}_VERSION_$ARCH.deb"
[[ $(field Package) == "$PACKAGE" && $(field Architecture) == "$ARCH" ]] ||
  fail "the package is $(field Package) for $(field Architecture)"
# The binaries' libraries, found by dpkg-shlibdeps, and the Qt platform plugins.
for dependency in libc6 libstdc++6 libpng16-16 libqt6core6 libqt6gui6 libqt6widgets6 \
  qt6-qpa-plugins; do
  depends=", $(field Depends),"
  [[ $depends == *", $dependency "* || $depends == *", $dependency,"* ]] ||
    fail "Depends lacks $dependency"
done
control=$(dpkg-deb --ctrl-tarfile "$DEB" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | xargs)
[[ $control == "control md5sums" ]] || fail "the control archive holds \"$control\", not only control and md5sums"

# Every entry of the package: the files are those of installed_files.txt under /usr, all owned by
# root, the programs executable.
dpkg-deb -c "$DEB" >"$WORK/contents"
awk '{ sub(/^\.\//, "/", $6); sub(/\/$/, "", $6); print $6 }' "$WORK/contents" | sort >"$WORK/paths"
awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' "$WORK/contents" | sort >"$WORK/files"
grep -v '^#' "$HERE/installed_files.txt" | sort >"$WORK/expected"
diff -u "$WORK/expected" "$WORK/files" >"$WORK/files.diff" ||
  fail "the package's files differ from tests/ci/installed_files.txt: $(sed 1,2d "$WORK/files.diff")"
awk '$2 != "root/root" ||
     ($1 ~ /^d/ && $1 != "drwxr-xr-x") ||
     ($1 ~ /^-/ && $6 ~ /^\.\/usr\/bin\// && $1 != "-rwxr-xr-x") ||
     ($1 ~ /^-/ && $6 !~ /^\.\/usr\/bin\// && $1 != "-rw-r--r--")' "$WORK/contents" >"$WORK/odd"
[[ -s $WORK/odd ]] && fail "entries with unexpected owner or mode: $(cat "$WORK/odd")"

# What exists before, to tell afterwards what the package left behind. No file of the package
# may be there yet (from an earlier `cmake --install --prefix /usr`, say).
: >"$WORK/before"
while read -r path; do
  [[ -e $path ]] && echo "$path" >>"$WORK/before"
done <"$WORK/paths"
while read -r file; do
  [[ -e /usr/$file ]] && fail "/usr/$file exists before the package is installed"
done <"$WORK/files"

say "installing: apt-get install -y ./$(basename "$DEB")"
INSTALLED=1
(cd "$(dirname "$DEB")" && DEBIAN_FRONTEND=noninteractive apt-get install -y -q "./$(basename "$DEB")") \
  >"$WORK/install.log" 2>&1 || fail "apt-get install failed: $(tail "$WORK/install.log")"
[[ $(dpkg-query -W -f='${Status}' "$PACKAGE") == "install ok installed" ]] ||
  fail "dpkg does not list $PACKAGE as installed"
# Slim container images tell dpkg to leave out manual pages and documentation.
excluded_by_dpkg() {
  local rule pattern excluded=1
  while read -r rule pattern; do
    # shellcheck disable=SC2053  # the rules are glob patterns
    [[ $1 == $pattern ]] && { [[ $rule == path-exclude ]]; excluded=$?; }
  done < <(grep -hsE '^path-(ex|in)clude' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/*)
  return $excluded
}
dpkg -L "$PACKAGE" >"$WORK/listed"
while read -r file; do
  if excluded_by_dpkg "/usr/$file"; then
    say "dpkg is told to leave out /usr/$file (path-exclude)"
    continue
  fi
  grep -qx "/usr/$file" "$WORK/listed" || fail "dpkg -L does not list /usr/$file"
  [[ -f /usr/$file ]] || fail "/usr/$file is not on the disk"
done <"$WORK/files"

say "the caches after installing"
[[ -f /usr/share/mime/$MIME_TYPE.xml ]] ||
  fail "the shared MIME database does not know $MIME_TYPE"
if command -v update-desktop-database >/dev/null; then
  grep -q "^$MIME_TYPE=.*$APP_ID.desktop" "$MIME_CACHE" ||
    fail "$MIME_CACHE does not give $MIME_TYPE to $APP_ID.desktop"
fi
if command -v gtk-update-icon-cache >/dev/null && [[ -f $ICON_CACHE ]]; then
  grep -qa "$APP_ID" "$ICON_CACHE" || fail "$ICON_CACHE does not hold $APP_ID"
fi
if [[ -f /usr/share/man/man1/vexalon-render.1.gz ]]; then
  [[ $(man -w vexalon-render 2>/dev/null) == /usr/share/man/man1/vexalon-render.1.gz ]] ||
    fail "man does not find vexalon-render(1)"
fi

say "rendering the default picture with /usr/bin/vexalon-render and with the build's"
/usr/bin/vexalon-render -o "$WORK/installed.png" >"$WORK/render-installed.log" 2>&1 ||
  fail "the installed vexalon-render failed: $(cat "$WORK/render-installed.log")"
"$RENDER" -o "$WORK/built.png" >"$WORK/render-built.log" 2>&1 ||
  fail "the build's vexalon-render failed: $(cat "$WORK/render-built.log")"
cmp "$WORK/installed.png" "$WORK/built.png" || fail "the installed vexalon-render renders other bytes"

# The program that a file manager starts for a parameter file: the desktop entry's Exec line,
# its %f replaced by the file. The caption then names the file.
exec_line=$(sed -n 's/^Exec=//p' "$DESKTOP")
[[ $exec_line == *" %f" ]] || fail "the desktop entry's Exec \"$exec_line\" takes no file"
PROGRAM=$(command -v "${exec_line%% *}") || fail "the desktop entry's Exec \"$exec_line\" finds no program"
[[ $PROGRAM == /usr/bin/vexalon ]] || fail "the desktop entry starts $PROGRAM, not /usr/bin/vexalon"
/usr/bin/vexalon-render --save-params "$WORK/picture.vxn" >/dev/null 2>&1 ||
  fail "vexalon-render could not write a parameter file"
# start_app starts $VEXALON alone: a launcher that becomes the program with the file.
VEXALON=$WORK/launch
printf '#!/bin/sh\nexec %s "%s"\n' "$PROGRAM" "$WORK/picture.vxn" >"$VEXALON"
chmod +x "$VEXALON"
CAPTION="Vexalon - $WORK/picture.vxn"
start_x
start_app vexalon.log
say "keyboard: Alt+S, X (System > Exit)"
type_keys alt+s x
expect_exit 10
say "the installed program exited with status 0"

say "purging: apt-get purge -y $PACKAGE"
purge || fail "apt-get purge failed: $(tail "$WORK/purge.log")"
INSTALLED=0
dpkg-query -W "$PACKAGE" >/dev/null 2>&1 && fail "dpkg still knows $PACKAGE after the purge"
while read -r path; do
  [[ -e $path ]] && ! grep -qx "$path" "$WORK/before" && fail "the purge left $path behind"
done <"$WORK/paths"
[[ -e /usr/share/mime/$MIME_TYPE.xml ]] &&
  fail "the shared MIME database still knows $MIME_TYPE"
[[ -f $MIME_CACHE ]] && grep -q "$APP_ID" "$MIME_CACHE" && fail "$MIME_CACHE still names $APP_ID"
[[ -f $ICON_CACHE ]] && grep -qa "$APP_ID" "$ICON_CACHE" && fail "$ICON_CACHE still holds $APP_ID"

PASSED=1
say "the package installs, works and purges cleanly"
