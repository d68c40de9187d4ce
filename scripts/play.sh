#!/usr/bin/env bash
# Builds molvek in the repository (installing what is missing) and starts it in this
# terminal, in the folder this script was called from: the score files go there.
# With --web: builds the web page instead and serves it on http://127.0.0.1:$PORT/
# (PORT defaults to 8080) until Ctrl-C.
# What the build says goes to standard error; standard output is the game's own (so that
# `./scripts/play.sh --help | head` shows the help and nothing else).
set -euo pipefail
here=$PWD
repository=$(cd "$(dirname "$0")/.." && pwd)
cd "$repository"

if [[ "${1:-}" == --web ]]; then
  scripts/install-deps.sh web >&2
  scripts/build-web.sh build-web -DCMAKE_BUILD_TYPE=Release -DMOLVEK_TESTS=OFF >&2
  port=${PORT:-8080}
  echo "molvek in the browser: http://127.0.0.1:$port/ (Ctrl-C stops the server)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/page
fi

scripts/install-deps.sh >&2
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DMOLVEK_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)" >&2
cd "$here"
exec "$repository/build-release/molvek" "$@"
