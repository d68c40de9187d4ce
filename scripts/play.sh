#!/usr/bin/env bash
# Builds molvek (installing what is missing) and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DMOLVEK_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)"
exec build-release/molvek "$@"
