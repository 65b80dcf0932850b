#!/usr/bin/env bash
# Sets up, builds everything under AddressSanitizer and UndefinedBehaviorSanitizer, and runs every
# test program through CTest; meanwhile builds the thread tests and the foundation's tests under
# ThreadSanitizer, and runs them after. Both builds link the project's libraries as shared objects.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
# ccache takes paths below the checkout as relative ones and leaves the build folder out of its
# keys, so a clone in another folder (CI's, after the developer's own build) finds what is cached.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
# The test programs are compiled with a precompiled header, which ccache caches only with these.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWEXMORAL_SANITIZE=ON -DWEXMORAL_SHARED_LIBS=ON >/dev/null
cmake --build build-test
# The ThreadSanitizer build (the thread tests and the foundation's tests; it cannot share a build
# with AddressSanitizer) is made while the tests run, in the idle scheduling class: the tests spend
# much of their time waiting on timers, displays and child programs, and the build takes only the
# processor time they leave.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWEXMORAL_TSAN=ON -DWEXMORAL_SANITIZE=OFF -DWEXMORAL_BENCH=OFF \
      -DWEXMORAL_SHARED_LIBS=ON >/dev/null
setsid chrt --idle 0 cmake --build build-tsan --target engine_runtime_thread_tests foundation_tests \
    >build-tsan/build.log 2>&1 &
tsan_build=$!
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
if ! ctest --test-dir build-test --output-on-failure -j "$(nproc)"; then
    kill -- "-$tsan_build" 2>/dev/null
    exit 1
fi
if ! wait "$tsan_build"; then
    cat build-tsan/build.log
    exit 1
fi
TSAN_OPTIONS=halt_on_error=1 ./build-tsan/tests/engine_runtime_thread_tests
# The foundation's tests once more in that build: without an address checker the foundation keeps
# other layouts (records carved from blocks, array slots with the hash in their top bits).
TSAN_OPTIONS=halt_on_error=1 ./build-tsan/tests/foundation_tests
