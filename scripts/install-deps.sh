#!/usr/bin/env bash
# Installs the Debian packages molvek needs to build, play and test, when any is missing.
# Usage: scripts/install-deps.sh [test] [web] [bench]
#   test: what the tests need (clang builds the sanitised tree, its fuzz targets and
#   clang-tidy); web: what the web page needs to be built, served and tested (emscripten, a
#   browser, node and npm, zopfli to pack the page's files); bench: what the benchmarks need.
set -euo pipefail

packages=(g++ cmake make pkg-config libncurses-dev libsdl2-dev zlib1g-dev console-data)
for set in "$@"; do
  case "$set" in
    test)
      # ncurses-term: the descriptions of st and mlterm, whose palette handling is tested.
      packages+=(libgtest-dev libgmock-dev libvterm-dev clang-format xvfb xdotool
        fonts-dejavu-core fontconfig clang-14 libclang-rt-14-dev clang-tidy-14 faketime
        libfaketime ninja-build ncurses-term)
      ;;
    bench)
      # callgrind counts the terminal's instructions per frame; bsdgames' gomoku is the
      # terminal game's peer for bytes per move. The terminal benchmarks use the tests' harness.
      packages+=(libbenchmark-dev valgrind bsdgames libgtest-dev libvterm-dev xvfb)
      ;;
    web)
      packages+=(emscripten chromium python3 zopfli)
      # node and npm may come from another source than Debian's packages: take what is there.
      command -v node >/dev/null || packages+=(nodejs)
      command -v npm >/dev/null || packages+=(npm)
      ;;
    *)
      echo "install-deps.sh: unknown set '$set' (test, web, bench)" >&2
      exit 2
      ;;
  esac
done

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
