#!/usr/bin/env bash
# Installs the Debian packages molvek needs to build, play and test, when any is missing.
# Usage: scripts/install-deps.sh [test]
set -euo pipefail

packages=(g++ cmake make pkg-config libncurses-dev libsdl2-dev zlib1g-dev console-data)
if [[ "${1:-}" == test ]]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev clang-format xvfb xdotool
    clang faketime libfaketime)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
