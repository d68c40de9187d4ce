#!/usr/bin/env bash
# Builds molvek and all its tests with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# with warnings as errors (installing what is missing), and runs every test: the unit and
# scenario tests, each fuzz target for a few seconds, clang-tidy on the sources, the
# end-to-end runs of the real program, the web page built by emscripten and played in a
# browser, and the Debian package built by g++ and checked.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test web
jobs=$(nproc)

# One sanitised tree (the sanitize preset): the program, the tests and the fuzz targets.
cmake --preset sanitize >/dev/null
cmake --build build-test -j"$jobs"
clang_format=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -n "$clang_format" ]]; then
  git ls-files -- '*.cpp' '*.h' | xargs "$clang_format" --dry-run --Werror
fi
# Unit and scenario tests, and each fuzz target for a few seconds from its seeds, in parallel.
ctest --test-dir build-test --output-on-failure -j"$jobs" -LE e2e

# The end-to-end runs of the real program (pseudo-terminal, Xvfb) play in real time, one at
# a time, and leave the processors mostly idle; meanwhile clang-tidy reads the sources and
# emscripten builds the web page. No test is retried: each one waits for a state, never for
# a fixed time, so a busy machine only makes it wait longer.
failed=()
e2e_log=build-test/e2e.log
ctest --test-dir build-test --output-on-failure -L e2e >"$e2e_log" 2>&1 &
e2e=$!
run-clang-tidy-14 -p build-test -j"$jobs" -quiet "$PWD/src/" "$PWD/fuzz/" || failed+=(clang-tidy)
# The web page, a build of its own by emscripten: the core's tests (those without terminal,
# window or audio) and the page's own run under node, and the page is played in a real
# browser (headless chromium, driven by puppeteer-core from npm).
scripts/build-web.sh build-web-test -DCMAKE_BUILD_TYPE=Release -DMOLVEK_STRICT=ON ||
  failed+=(web-build)
wait "$e2e" || failed+=(end-to-end)
cat "$e2e_log"
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "test.sh: failed: ${failed[*]}" >&2
  exit 1
fi
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
ctest --test-dir build-web-test --output-on-failure

# The Debian package: built by g++ from a clean copy of the sources into build-deb/, checked
# with lintian and dpkg-deb, and the game extracted from it played once in a pseudo-terminal.
tests/package/check_package.sh build-test/tests/package/molvek_package_test
