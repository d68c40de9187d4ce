#!/usr/bin/env bash
# Builds molvek for the browser with emscripten into the folder given (the page lands in its
# page/ subfolder). Further arguments go to CMake.
# Usage: scripts/build-web.sh BUILD_DIR [-DNAME=VALUE...]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$1
shift
# emcc's own scripts look for their node modules (acorn) here.
export NODE_PATH=/usr/share/nodejs
# Node 20 runs emscripten's output only without its built-in fetch; emcmake's default test
# runner asks for an option node 20 no longer has.
emcmake cmake -S . -B "$build_dir" -DMOLVEK_WEB=ON \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" "$@" >/dev/null
# Two jobs at most: the Asyncify link alone takes a core for a while.
cmake --build "$build_dir" -j"$(( $(nproc) < 2 ? 1 : 2 ))"
