#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages as a user gets them: makes them with CPack (vexalon-render, vexalon and
# their -dbgsym packages), checks their control data, their files and the debug files, runs
# lintian on them (no error, no warning, no hardening-no-* tag) and hardening-check, installs vexalon-render alone with apt-get and renders
# the default picture with it, compared byte for byte with the build's, then installs vexalon
# and the debug packages, opens a parameter file with the installed vexalon through its desktop
# entry, as a file manager does, on a virtual X server (the window's caption names the file),
# closes it, and purges the packages again, checking that they leave nothing behind. The
# desktop, icon and MIME caches are checked after both steps: Debian's triggers, not scripts of
# the packages, keep them up to date.
#
#   tests/ci/deb_package.sh BUILD_DIR
#
# Runs as root on a Debian machine that may install packages; the packages must not be installed
# before. Needs lintian, hardening-check (devscripts), Xvfb, openbox and xdotool. Exit status 0 when every step passed; the
# packages are purged again whatever happened.
set -uo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../e2e/lib.sh
source "$HERE/../e2e/lib.sh"
begin_run deb deb-check "$@"

RENDER_PACKAGE=vexalon-render
DESKTOP_PACKAGE=vexalon
PACKAGES=("$RENDER_PACKAGE" "$DESKTOP_PACKAGE")
APP_ID=org.vexalon.Vexalon
MIME_TYPE=application/x-vexalon-parameters
DESKTOP=/usr/share/applications/$APP_ID.desktop
MIME_CACHE=/usr/share/applications/mimeinfo.cache
ICON_CACHE=/usr/share/icons/hicolor/icon-theme.cache
INSTALLED=0

purge() {
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "${PACKAGES[@]/%/-dbgsym}" "${PACKAGES[@]}" \
    >"$WORK/purge.log" 2>&1
}
finish() {
  ((INSTALLED)) && { say "purging the packages"; purge || say "apt-get purge failed"; }
  cleanup
}
trap finish EXIT

((EUID == 0)) || fail "installing a package needs root"
for tool in cpack apt-get dpkg-deb lintian readelf Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
for package in "${PACKAGES[@]}" "${PACKAGES[@]/%/-dbgsym}"; do
  dpkg-query -W "$package" >/dev/null 2>&1 && fail "$package is installed already; purge it first"
done
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
[[ -n $VERSION ]] || fail "$BUILD/CMakeCache.txt names no project version"
ARCH=$(dpkg --print-architecture)
prepare_work

say "making the packages: cpack -G DEB"
rm -f "$BUILD"/*.deb "$BUILD"/*.ddeb
# Without the X platform that prepare_work chose: cpack may build first, and the build lists the
# desktop tests by running them without a display.
(cd "$BUILD" && env -u QT_QPA_PLATFORM cpack -G DEB) >"$WORK/cpack.log" 2>&1 ||
  fail "cpack failed: $(tail "$WORK/cpack.log")"
made=$(find "$BUILD" -maxdepth 1 \( -name '*.deb' -o -name '*.ddeb' \) -printf '%f\n' | sort | xargs)
expected=$(for package in "${PACKAGES[@]}"; do
  echo "${package}_${VERSION}_$ARCH.deb"
  echo "${package}-dbgsym_${VERSION}_$ARCH.ddeb"
done | sort | xargs)
[[ $made == "$expected" ]] || fail "cpack made \"$made\", not \"$expected\""
deb() { echo "$BUILD/${1}_${VERSION}_$ARCH.deb"; }
ddeb() { echo "$BUILD/${1}-dbgsym_${VERSION}_$ARCH.ddeb"; }
field() { dpkg-deb -f "$1" "$2"; }
# $1 the Depends field, then the packages that it must name.
expect_depends() {
  local depends=", $1," dependency
  shift
  for dependency in "$@"; do
    [[ $depends == *", $dependency "* || $depends == *", $dependency,"* ]] ||
      fail "Depends lacks $dependency: $1"
  done
}

source "$HERE/expected_files.sh"

for package in "${PACKAGES[@]}"; do
  DEB=$(deb "$package")
  say "$(basename "$DEB"): Depends: $(field "$DEB" Depends)"
  [[ $(field "$DEB" Package) == "$package" && $(field "$DEB" Version) == "$VERSION" &&
    $(field "$DEB" Architecture) == "$ARCH" && $(field "$DEB" Source) == vexalon ]] ||
    fail "$(basename "$DEB") is $(field "$DEB" Package) $(field "$DEB" Version) for" \
      "$(field "$DEB" Architecture) from $(field "$DEB" Source)"
  control=$(dpkg-deb --ctrl-tarfile "$DEB" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | xargs)
  [[ $control == "control md5sums" ]] ||
    fail "$package's control archive holds \"$control\", not only control and md5sums"

  # Every entry of the package: the files that expected_files gives it, under /usr,
  # all owned by root, the programs and the example scripts executable.
  dpkg-deb -c "$DEB" >"$WORK/$package.contents"
  awk '{ sub(/^\.\//, "/", $6); sub(/\/$/, "", $6); print $6 }' "$WORK/$package.contents" |
    sort >>"$WORK/paths"
  awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' "$WORK/$package.contents" |
    sort >"$WORK/$package.files"
  expected_files "$package" | sort -u >"$WORK/$package.expected"
  diff -u "$WORK/$package.expected" "$WORK/$package.files" >"$WORK/files.diff" ||
    fail "$package's files differ from tests/ci/installed_files.txt: $(sed 1,2d "$WORK/files.diff")"
  cat "$WORK/$package.files" >>"$WORK/files"
  awk '$2 != "root/root" ||
       ($1 ~ /^d/ && $1 != "drwxr-xr-x") ||
       ($1 ~ /^-/ && $6 ~ /^\.\/usr\/(bin|share\/doc\/[^/]+\/examples)\// && $1 != "-rwxr-xr-x") ||
       ($1 ~ /^-/ && $6 !~ /^\.\/usr\/(bin|share\/doc\/[^/]+\/examples)\// && $1 != "-rw-r--r--")' \
    "$WORK/$package.contents" >"$WORK/odd"
  [[ -s $WORK/odd ]] && fail "$package's entries with unexpected owner or mode: $(cat "$WORK/odd")"

  # The debug package holds the program's debug information under its build id; the program
  # itself is stripped and points to it.
  DDEB=$(ddeb "$package")
  [[ $(field "$DDEB" Package) == "$package-dbgsym" ]] || fail "$(basename "$DDEB") is $(field "$DDEB" Package)"
  expect_depends "$(field "$DDEB" Depends)" "$package (= $VERSION)"
  mkdir -p "$WORK/unpacked/$package" "$WORK/unpacked/$package-dbgsym"
  dpkg-deb -x "$DEB" "$WORK/unpacked/$package"
  dpkg-deb -x "$DDEB" "$WORK/unpacked/$package-dbgsym"
  dpkg-deb -c "$DDEB" | awk '{ sub(/^\.\//, "/", $6); sub(/\/$/, "", $6); print $6 }' >>"$WORK/paths"
  program=$WORK/unpacked/$package/usr/bin/$package
  build_id=$(readelf -n "$program" | sed -n 's/.*Build ID: \([0-9a-f]*\)/\1/p')
  debug_file=$WORK/unpacked/$package-dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
  [[ -n $build_id && -f $debug_file ]] || fail "$package-dbgsym lacks the debug file of build id '$build_id'"
  readelf -S "$program" | grep -q '\.debug_info' && fail "$package's program is not stripped"
  readelf -S "$debug_file" 2>/dev/null | grep -q '\.debug_info' || fail "$package's debug file has no .debug_info"
  readelf -S "$program" | grep -q '\.gnu_debuglink' || fail "$package's program has no debug link"
done
sort -o "$WORK/paths" -u "$WORK/paths"

# The renderer alone, for render nodes: nothing of Qt. The desktop program needs it and Qt.
expect_depends "$(field "$(deb "$RENDER_PACKAGE")" Depends)" libc6 libstdc++6 libpng16-16
[[ $(field "$(deb "$RENDER_PACKAGE")" Depends) == *qt* ]] &&
  fail "$RENDER_PACKAGE depends on Qt: $(field "$(deb "$RENDER_PACKAGE")" Depends)"
# Its videos are written by ffmpeg, which it recommends rather than needs.
[[ $(field "$(deb "$RENDER_PACKAGE")" Recommends) == ffmpeg ]] ||
  fail "$RENDER_PACKAGE does not recommend ffmpeg: '$(field "$(deb "$RENDER_PACKAGE")" Recommends)'"
expect_depends "$(field "$(deb "$DESKTOP_PACKAGE")" Depends)" "$RENDER_PACKAGE (= $VERSION)" \
  libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins

say "lintian on the packages"
lintian --display-info "$(deb "$RENDER_PACKAGE")" "$(deb "$DESKTOP_PACKAGE")" \
  "$(ddeb "$RENDER_PACKAGE")" "$(ddeb "$DESKTOP_PACKAGE")" >"$WORK/lintian.log" 2>&1
grep -E '^[EW]: |hardening-no-' "$WORK/lintian.log" >"$WORK/lintian.faults"
[[ -s $WORK/lintian.faults ]] && fail "lintian reports: $(cat "$WORK/lintian.faults")"
grep -E '^I: ' "$WORK/lintian.log" | sed "s/^/$PREFIX:   lintian /"
say "hardening-check on the programs"
# shellcheck source=tests/ci/hardening.sh
source "$HERE/hardening.sh"
hardened_programs "$(deb "$RENDER_PACKAGE")" "$(deb "$DESKTOP_PACKAGE")" >"$WORK/hardening.log" 2>&1 ||
  fail "the packaged programs lack hardening: $(cat "$WORK/hardening.log")"

# What exists before, to tell afterwards what the packages left behind. No file of a package
# may be there yet (from an earlier `cmake --install --prefix /usr`, say).
: >"$WORK/before"
while read -r path; do
  [[ -e $path ]] && echo "$path" >>"$WORK/before"
done <"$WORK/paths"
while read -r file; do
  [[ -e /usr/$file ]] && fail "/usr/$file exists before the packages are installed"
done <"$WORK/files"

# Slim container images tell dpkg to leave out manual pages and documentation.
excluded_by_dpkg() {
  local rule pattern excluded=1
  while read -r rule pattern; do
    # shellcheck disable=SC2053  # the rules are glob patterns
    [[ $1 == $pattern ]] && { [[ $rule == path-exclude ]]; excluded=$?; }
  done < <(grep -hsE '^path-(ex|in)clude' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/*)
  return $excluded
}
# $@ the package files to install: .deb files with apt-get, the debug packages (.ddeb, which
# apt does not take from a file) with dpkg; then each of their files must be on the disk.
install_packages() {
  local package file debs=() ddebs=()
  for file in "$@"; do
    if [[ $file == *.ddeb ]]; then ddebs+=("$file"); else debs+=("./$(basename "$file")"); fi
  done
  INSTALLED=1
  if ((${#debs[@]})); then
    say "installing: apt-get install -y ${debs[*]}"
    (cd "$BUILD" && DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${debs[@]}") \
      >>"$WORK/install.log" 2>&1 || fail "apt-get install failed: $(tail "$WORK/install.log")"
  fi
  if ((${#ddebs[@]})); then
    say "installing: dpkg -i ${ddebs[*]##*/}"
    dpkg -i "${ddebs[@]}" >>"$WORK/install.log" 2>&1 ||
      fail "dpkg -i failed: $(tail "$WORK/install.log")"
  fi
  for file in "$@"; do
    package=$(field "$file" Package)
    [[ $(dpkg-query -W -f='${Status}' "$package") == "install ok installed" ]] ||
      fail "dpkg does not list $package as installed"
    dpkg -L "$package" >"$WORK/listed"
    while read -r file; do
      if excluded_by_dpkg "/usr/$file"; then
        say "dpkg is told to leave out /usr/$file (path-exclude)"
        continue
      fi
      grep -qx "/usr/$file" "$WORK/listed" || fail "dpkg -L $package does not list /usr/$file"
      [[ -f /usr/$file ]] || fail "/usr/$file is not on the disk"
    done < <([[ -f $WORK/$package.files ]] && cat "$WORK/$package.files")
  done
}

install_packages "$(deb "$RENDER_PACKAGE")"
if [[ -f /usr/share/man/man1/vexalon-render.1.gz ]]; then
  [[ $(man -w vexalon-render 2>/dev/null) == /usr/share/man/man1/vexalon-render.1.gz ]] ||
    fail "man does not find vexalon-render(1)"
fi
ldd /usr/bin/vexalon-render | grep -i qt && fail "the installed vexalon-render loads Qt"
say "rendering the default picture with /usr/bin/vexalon-render and with the build's"
/usr/bin/vexalon-render -o "$WORK/installed.png" >"$WORK/render-installed.log" 2>&1 ||
  fail "the installed vexalon-render failed: $(cat "$WORK/render-installed.log")"
"$RENDER" -o "$WORK/built.png" >"$WORK/render-built.log" 2>&1 ||
  fail "the build's vexalon-render failed: $(cat "$WORK/render-built.log")"
cmp "$WORK/installed.png" "$WORK/built.png" || fail "the installed vexalon-render renders other bytes"
[[ $(/usr/bin/vexalon-render --version) == "vexalon-render $VERSION" ]] ||
  fail "the installed vexalon-render --version says \"$(/usr/bin/vexalon-render --version)\""

install_packages "$(deb "$DESKTOP_PACKAGE")" "$(ddeb "$RENDER_PACKAGE")" "$(ddeb "$DESKTOP_PACKAGE")"
for package in "${PACKAGES[@]}"; do
  id=$(readelf -n "/usr/bin/$package" | sed -n 's/.*Build ID: \([0-9a-f]*\)/\1/p')
  [[ -f /usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug ]] ||
    fail "the debug file of /usr/bin/$package is not installed"
done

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
if [[ -f /usr/share/man/man1/vexalon.1.gz ]]; then
  [[ $(man -w vexalon 2>/dev/null) == /usr/share/man/man1/vexalon.1.gz ]] ||
    fail "man does not find vexalon(1)"
fi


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

say "purging: apt-get purge -y ${PACKAGES[*]/%/-dbgsym} ${PACKAGES[*]}"
purge || fail "apt-get purge failed: $(tail "$WORK/purge.log")"
INSTALLED=0
for package in "${PACKAGES[@]}" "${PACKAGES[@]/%/-dbgsym}"; do
  dpkg-query -W "$package" >/dev/null 2>&1 && fail "dpkg still knows $package after the purge"
done
while read -r path; do
  [[ -e $path ]] && ! grep -qx "$path" "$WORK/before" && fail "the purge left $path behind"
done <"$WORK/paths"
[[ -e /usr/share/mime/$MIME_TYPE.xml ]] &&
  fail "the shared MIME database still knows $MIME_TYPE"
[[ -f $MIME_CACHE ]] && grep -q "$APP_ID" "$MIME_CACHE" && fail "$MIME_CACHE still names $APP_ID"
[[ -f $ICON_CACHE ]] && grep -qa "$APP_ID" "$ICON_CACHE" && fail "$ICON_CACHE still holds $APP_ID"

PASSED=1
say "the packages install, work and purge cleanly"
