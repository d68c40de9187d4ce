#!/usr/bin/env bash
# Builds the Debian package and checks it: lintian finds no errors, the package holds the
# game, its manual page, desktop entry, icon and copyright, depends on the ncurses library
# and recommends SDL2 (loaded at run time for the window and the sound, so not linked and
# not a dependency), and the game extracted from it answers --version and plays a short run in
# a pseudo-terminal (PACKAGE_TEST_PROGRAM, built from tests/package/package_run_test.cpp).
# Usage: tests/package/check_package.sh PACKAGE_TEST_PROGRAM
set -euo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 PACKAGE_TEST_PROGRAM" >&2; exit 2; }
test_program=$(realpath "$1")
cd "$(dirname "$0")/../.."

fail() {
  echo "check_package: $*" >&2
  exit 1
}

deb=$(scripts/package.sh | tail -n 1)
echo "== package: $deb"

echo "== lintian"
lintian --fail-on error --display-info "$deb" || fail "lintian reports errors"

echo "== contents"
listing=$(dpkg-deb -c "$deb")
echo "$listing"
for file in ./usr/games/molvek ./usr/share/man/man6/molvek.6.gz \
  ./usr/share/applications/molvek.desktop ./usr/share/icons/hicolor/64x64/apps/molvek.png \
  ./usr/share/doc/molvek/copyright ./usr/share/doc/molvek/README.md.gz; do
  awk -v file="$file" '$6 == file { found = 1 } END { exit !found }' <<<"$listing" ||
    fail "the package lacks $file"
done
awk '$6 == "./usr/games/molvek" && $1 == "-rwxr-xr-x" && $2 == "root/root" { found = 1 }
     END { exit !found }' <<<"$listing" || fail "/usr/games/molvek is not an executable of root"

depends=$(dpkg-deb -f "$deb" Depends)
echo "== Depends: $depends"
# The terminal reads its descriptions through ncurses' terminfo library (libtinfo) and draws
# itself, so either of ncurses' libraries names the dependency.
grep -Eq '(^|[ ,])(libncursesw6|libtinfo6)([ ,(]|$)' <<<"$depends" ||
  fail "Depends names no ncurses library"
! grep -Eq '(^|[ ,])libsdl2-2\.0-0([ ,(]|$)' <<<"$depends" ||
  fail "Depends names SDL2, which the program loads only for the window and the sound"
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "== Recommends: $recommends"
grep -Eq '(^|[ ,])libsdl2-2\.0-0([ ,(]|$)' <<<"$recommends" ||
  fail "Recommends names no SDL2 library"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
program=$work/root/usr/games/molvek
checksum=$(sha256sum <"$program")

echo "== molvek --version"
version_text=$("$program" --version)
echo "$version_text"
grep -q '^molvek [0-9]' <<<"$version_text" || fail "--version gives no version"
grep -q 'GPL-3.0-or-later' <<<"$version_text" || fail "--version names no licence"

echo "== a short run in a pseudo-terminal as $(id -un)"
mkdir "$work/state"
XDG_STATE_HOME=$work/state MOLVEK_PACKAGE_PROGRAM=$program "$test_program"
[[ $(sha256sum <"$program") == "$checksum" ]] || fail "the run changed the program file"
echo "== package checked: $deb"
