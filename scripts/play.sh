#!/usr/bin/env bash
# Builds molvek (installing what is missing) and starts it in this terminal.
# With --web: builds the web page instead and serves it on http://127.0.0.1:$PORT/
# (PORT defaults to 8080) until Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" == --web ]]; then
  scripts/install-deps.sh web
  scripts/build-web.sh build-web -DCMAKE_BUILD_TYPE=Release -DMOLVEK_TESTS=OFF
  port=${PORT:-8080}
  echo "molvek in the browser: http://127.0.0.1:$port/ (Ctrl-C stops the server)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/page
fi

scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DMOLVEK_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)"
exec build-release/molvek "$@"
