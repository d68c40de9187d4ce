#!/bin/sh
# Builds every libFuzzer target fuzz/*_fuzz.cpp with clang into build-fuzz/ and, given a
# target name, runs it:   fuzz/build_fuzz.sh input_decoder_fuzz -max_total_time=60
# With --smoke instead, runs each target for a few seconds (the test command does this).
#
# Each target is linked with the program's core (every unit of src/ but the front ends and
# the hosts), the shared pieces in src/platform/vga/ and the headless test host; a target
# that needs more names its extra sources on a line of its own:
#   // Also built with: src/platform/terminal/input_decoder.cpp
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-fuzz"
mkdir -p "$out/obj"
compiler=${CXX_FUZZ:-clang++}
flags="-std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -I$root/src -I$root/tests"

# Objects of the core, rebuilt when their source or any header changed.
newest_header=$(find "$root/src" -name '*.h' -newer "$out/obj/.stamp" 2>/dev/null | head -1)
[ -f "$out/obj/.stamp" ] || newest_header=yes
objects=""
for dir in run game display input clock scores sound platform platform/pc platform/vga platform/headless; do
  for source in "$root/src/$dir"/*.cpp; do
    [ -f "$source" ] || continue
    object="$out/obj/$(echo "${source#$root/}" | tr '/' '_').o"
    if [ -n "$newest_header" ] || [ ! -f "$object" ] || [ "$source" -nt "$object" ]; then
      $compiler $flags -c "$source" -o "$object"
    fi
    objects="$objects $object"
  done
done
touch "$out/obj/.stamp"

targets=""
for target_source in "$root"/fuzz/*_fuzz.cpp; do
  target=$(basename "$target_source" .cpp)
  extra=$(sed -n 's|^// Also built with: ||p' "$target_source" | sed "s|src/|$root/src/|g")
  # shellcheck disable=SC2086
  $compiler $flags -fsanitize=fuzzer "$target_source" $extra $objects -o "$out/$target"
  targets="$targets $target"
done

if [ "${1:-}" = --smoke ]; then
  for target in $targets; do
    corpus="$out/corpus_$target"
    mkdir -p "$corpus"
    seeds=""
    [ -d "$root/fuzz/corpus/$target" ] && seeds="$root/fuzz/corpus/$target"
    echo "fuzzing $target for a few seconds" >&2
    # shellcheck disable=SC2086
    "$out/$target" "$corpus" $seeds -max_total_time=5 -print_final_stats=0 2>"$out/$target.log" ||
      { cat "$out/$target.log" >&2; exit 1; }
  done
elif [ $# -gt 0 ]; then
  target=$1
  shift
  corpus="$out/corpus_$target"
  mkdir -p "$corpus"
  exec "$out/$target" "$corpus" "$root/fuzz/corpus/$target" "$@"
fi
