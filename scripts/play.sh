#!/usr/bin/env bash
# Builds molvek in the repository (installing what is missing) and starts it in this
# terminal, in the folder this script was called from: the score files go there.
set -euo pipefail
here=$PWD
repository=$(cd "$(dirname "$0")/.." && pwd)
cd "$repository"
scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DMOLVEK_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)"
cd "$here"
exec "$repository/build-release/molvek" "$@"
