#!/bin/sh
# Builds the libFuzzer targets with clang into build-fuzz/ and, given a target name, runs
# it: fuzz/build_fuzz.sh input_decoder_fuzz -max_total_time=60
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-fuzz"
mkdir -p "$out"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$root/src" "$root/fuzz/input_decoder_fuzz.cpp" \
  "$root/src/platform/terminal/input_decoder.cpp" "$root/src/platform/terminal/cp437.cpp" \
  "$root/src/platform/us_keyboard.cpp" \
  -o "$out/input_decoder_fuzz"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$root/src" "$root/fuzz/psf_font_fuzz.cpp" "$root/src/platform/window/psf_font.cpp" -lz \
  -o "$out/psf_font_fuzz"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$root/src" "$root/fuzz/score_files_fuzz.cpp" "$root/src/scores/score_record.cpp" \
  -o "$out/score_files_fuzz"
if [ $# -gt 0 ]; then
  target=$1
  shift
  corpus="$out/corpus_$target"
  mkdir -p "$corpus"
  exec "$out/$target" "$corpus" "$root/fuzz/corpus/$target" "$@"
fi
