#!/usr/bin/env bash
# Builds the Debian package of molvek, installing the packaging tools and build dependencies
# that are missing. The package is built from a clean copy of the sources in build-deb/, so
# the checkout stays as it is; the last line printed is the path of the .deb.
# Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-deb

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
updated=false
apt_install() {
  echo "Installing: $*" >&2
  if [[ $updated == false ]]; then
    "${sudo[@]}" apt-get update -q >&2
    updated=true
  fi
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "$@" >&2
}

tools=(build-essential dpkg-dev debhelper devscripts fakeroot lintian)
missing=()
for package in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] || apt_install "${missing[@]}"
# The build dependencies are those debian/control names.
if ! dpkg-checkbuilddeps >/dev/null 2>&1; then
  echo "Installing the build dependencies of debian/control" >&2
  [[ $updated == true ]] || { "${sudo[@]}" apt-get update -q >&2; updated=true; }
  "${sudo[@]}" apt-get build-dep -y -q ./ >&2
fi

version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
source_copy=$out/molvek-$upstream
rm -rf "$source_copy"
mkdir -p "$source_copy"
# The files of the checkout as they are now (tracked or new, not ignored); outside a git
# checkout, everything but the build folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -xf - -C "$source_copy"
else
  tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$source_copy"
fi

# ccache speeds up a rebuild where the developer already uses it.
if command -v ccache >/dev/null && [[ -z ${CMAKE_CXX_COMPILER_LAUNCHER:-} ]]; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-parallel=2}
(cd "$source_copy" && dpkg-buildpackage -us -uc -b) >&2
rm -rf "$source_copy"

deb=$out/molvek_${version}_${arch}.deb
[[ -f $deb ]] || { echo "package.sh: $deb was not built" >&2; exit 1; }
echo "$deb"
