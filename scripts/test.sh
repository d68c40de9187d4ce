#!/usr/bin/env bash
# Builds molvek and all its tests under AddressSanitizer and UndefinedBehaviorSanitizer with
# warnings as errors (installing what is missing), and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DMOLVEK_SANITIZE=ON -DMOLVEK_STRICT=ON \
  -DMOLVEK_BENCH=ON >/dev/null
cmake --build build-test -j"$(nproc)"
clang_format=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -n "$clang_format" ]]; then
  git ls-files -- '*.cpp' '*.h' | xargs "$clang_format" --dry-run --Werror
fi
# End-to-end tests drive the real program in real time; one retry absorbs a scheduling hiccup
# of a loaded machine (a test that fails twice fails the run).
ctest --test-dir build-test --output-on-failure -j"$(nproc)" --repeat until-pass:2

# The web page, a build of its own by emscripten: the core's tests (those without terminal,
# window or audio) and the page's own run under node, and the page is played in a real
# browser (headless chromium, driven by puppeteer-core from npm).
scripts/install-deps.sh web
scripts/build-web.sh build-web-test -DCMAKE_BUILD_TYPE=Release -DMOLVEK_STRICT=ON
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
ctest --test-dir build-web-test --output-on-failure
