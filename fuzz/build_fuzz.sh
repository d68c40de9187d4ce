#!/bin/sh
# Builds one libFuzzer target of fuzz/ in the sanitised tree (the sanitize preset, build-test/)
# and runs it from its seeds, with libFuzzer's options after the name:
#   fuzz/build_fuzz.sh input_decoder_fuzz -max_total_time=60
# What it finds beyond the seeds is kept in build-test/fuzz/corpus_<target>/. The test command
# runs every target for a few seconds as a test of that tree (ctest -L fuzz).
set -eu
[ $# -ge 1 ] || { echo "usage: $0 TARGET [LIBFUZZER_OPTION...]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
target=$1
shift
cd "$root"
[ -f build-test/CMakeCache.txt ] || cmake --preset sanitize >/dev/null
cmake --build build-test --target "$target" -j"$(nproc)"
mkdir -p "build-test/fuzz/corpus_$target"
exec "build-test/fuzz/$target" "build-test/fuzz/corpus_$target" "fuzz/corpus/$target" "$@"
