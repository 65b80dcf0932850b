#!/usr/bin/env bash
# Builds the fuzz programs with clang (build-fuzz/) and runs one target with its seed corpus:
#   tools/fuzz.sh TARGET [SECONDS] [libFuzzer options...]
# TARGET is the name of a file fuzz/TARGET.cpp; SECONDS defaults to 60. What the run learns goes to
# build-fuzz/corpus/TARGET (kept between runs); crashing inputs go to build-fuzz/crashes/TARGET/.
# A crash found is fixed in the reader, and its input copied into fuzz/corpus/TARGET/ to stay fixed.
# FUZZ_JOBS sets the build's parallel jobs (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
if (($# < 1)) || [[ ! -f fuzz/$1.cpp ]]; then
    echo "usage: tools/fuzz.sh TARGET [SECONDS] [libFuzzer options...]" >&2
    echo "targets: $(cd fuzz && ls *.cpp | sed 's/\.cpp$//' | tr '\n' ' ')" >&2
    exit 2
fi
target=$1
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))

if [[ ! -f build-fuzz/CMakeCache.txt ]]; then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWEXMORAL_FUZZ=ON \
        -DWEXMORAL_TESTS=OFF -DWEXMORAL_BENCH=OFF >/dev/null
fi
cmake --build build-fuzz -j "${FUZZ_JOBS:-2}" --target "fuzz_$target"

mkdir -p "build-fuzz/corpus/$target" "build-fuzz/crashes/$target"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export TZ=UTC LC_ALL=C.UTF-8
exec "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build-fuzz/crashes/$target/" "$@" "build-fuzz/corpus/$target" "fuzz/corpus/$target"
