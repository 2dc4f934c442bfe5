#!/usr/bin/env bash
# Builds one fuzz target with libFuzzer and the address and undefined-behaviour sanitizers (clang,
# the fuzz preset) and runs it for SECONDS from its committed seeds.
# Usage: tools/fuzz.sh TARGET SECONDS   (TARGET: a file name in tests/fuzz/targets/, without .cpp)
#
# A crash, a sanitizer report, an input that runs longer than the time limit or takes the process
# past the memory limit stops the run; the input is kept in build/fuzz/findings/TARGET/. Inputs
# that reach new code go to build/fuzz/corpus/TARGET/; the committed seeds are only read.
set -euo pipefail
cd "$(dirname "$0")/.."

# What the process holds is bounded: a decoder that fills memory for a size its data cannot back
# passes 512 MB. One allocation may be as large as the biggest image the codecs allow (2^28
# pixels, 1 GiB): a reservation refused before it is touched costs nothing.
memory_mb=512
allocation_mb=2048
# Time per input stops a hang; an image the memory bound admits still decodes within it under the
# sanitizers, which slow decoding about four times.
seconds_per_input=20
# Freed memory waits in the address checker's quarantine (256 MB by default) and counts as held:
# a smaller one keeps the memory bound about what the decoders hold (options given win).
export ASAN_OPTIONS="quarantine_size_mb=64${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

targets=$(cd tests/fuzz/targets && ls -- *.cpp | sed 's/\.cpp$//' | tr '\n' ' ')
if (($# != 2)) || [[ ! -f tests/fuzz/targets/$1.cpp ]] || [[ ! $2 =~ ^[0-9]+$ ]]; then
  echo "usage: tools/fuzz.sh TARGET SECONDS; targets: $targets" >&2
  exit 2
fi
target=$1
seconds=$2

bash tools/install-packages.sh tools/packages.txt tools/fuzz-packages.txt
# Configured once (a new configure would stamp a new build time and relink everything); several
# runs at once take turns at the build.
[[ -f build/fuzz/CMakeCache.txt ]] || cmake --preset fuzz >/dev/null
mkdir -p build/fuzz
flock build/fuzz/.build-lock cmake --build --preset fuzz --target "fuzz-$target"

found=build/fuzz/corpus/$target
findings=build/fuzz/findings/$target
mkdir -p "$found" "$findings"
exec "build/fuzz/tests/fuzz/fuzz-$target" -max_total_time="$seconds" -rss_limit_mb="$memory_mb" \
  -malloc_limit_mb="$allocation_mb" -timeout="$seconds_per_input" -artifact_prefix="$findings/" -print_final_stats=1 \
  "$found" "tests/fuzz/corpus/$target"
