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
# Unit and scenario tests in parallel; then the end-to-end runs of the real program
# (pseudo-terminal, Xvfb), which play in real time, one at a time. No test is retried: each
# one waits for a state, never for a fixed time.
ctest --test-dir build-test --output-on-failure -j"$(nproc)" -LE e2e
ctest --test-dir build-test --output-on-failure -L e2e
# Every fuzz target built with clang and libFuzzer, and run for a few seconds.
fuzz/build_fuzz.sh --smoke
