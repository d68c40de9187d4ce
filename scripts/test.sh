#!/usr/bin/env bash
# Builds molvek and all its tests with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# with warnings as errors (installing what is missing), and runs every test: the unit and
# scenario tests, each fuzz target for a few seconds, clang-tidy on the sources, the
# end-to-end runs of the real program, the web page built by emscripten and played in a
# browser, and the Debian package built by g++ and checked.
#
# The runs that play in real time (the program in a pseudo-terminal and under Xvfb, the page
# in a browser) leave the processors mostly idle, so each starts in the background as soon as
# what it plays is built, while the builds, the unit tests and clang-tidy take the
# processors one after another. No test is retried: each one waits for a state, never for a
# fixed time, so a busy machine only makes it wait longer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test web
jobs=$(nproc)
start=$SECONDS
stage() { printf '== %s (%d s)\n' "$1" $((SECONDS - start)); }

# One sanitised tree (the sanitize preset): the program, the tests and the fuzz targets. A
# tree another generator made is made anew.
if [[ -f build-test/CMakeCache.txt ]] &&
  ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' build-test/CMakeCache.txt; then
  rm -rf build-test
fi
stage "sanitised build"
cmake --preset sanitize >/dev/null
cmake --build build-test -j"$jobs"
clang_format=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -n "$clang_format" ]]; then
  git ls-files -- '*.cpp' '*.h' | xargs "$clang_format" --dry-run --Werror
fi

failed=()
stage "end-to-end runs start (background)"
e2e_log=build-test/e2e.log
ctest --test-dir build-test --output-on-failure -L e2e >"$e2e_log" 2>&1 &
e2e=$!

# The web page, a build of its own by emscripten. Once built, the core's tests (those
# without terminal, window or audio) and the page's own run under node, and the page is
# played in a real browser (headless chromium, driven by puppeteer-core from npm).
stage "web build"
(cd tests/page && npm ci --no-audit --no-fund --loglevel=error)
web_log=build-web-test/web-tests.log
web=
if scripts/build-web.sh build-web-test -DCMAKE_BUILD_TYPE=Release -DMOLVEK_STRICT=ON; then
  stage "web tests start (background)"
  ctest --test-dir build-web-test --output-on-failure >"$web_log" 2>&1 &
  web=$!
else
  failed+=(web-build)
fi

# Unit and scenario tests, and each fuzz target for a few seconds from its seeds.
stage "unit, scenario and fuzz tests"
ctest --test-dir build-test --output-on-failure -j"$jobs" -LE "e2e|case" || failed+=(unit)
stage "clang-tidy"
run-clang-tidy-14 -p build-test -j"$jobs" -quiet "$PWD/src/" "$PWD/fuzz/" || failed+=(clang-tidy)

# The Debian package: built by g++ from a clean copy of the sources into build-deb/, checked
# with lintian and dpkg-deb, and the game extracted from it played once in a pseudo-terminal.
stage "package"
tests/package/check_package.sh build-test/tests/package/molvek_package_test || failed+=(package)

stage "waiting for the real-time runs"
wait "$e2e" || failed+=(end-to-end)
cat "$e2e_log"
if [[ -n $web ]]; then
  wait "$web" || failed+=(web-tests)
  cat "$web_log"
fi
stage "done"
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "test.sh: failed: ${failed[*]}" >&2
  exit 1
fi
