#!/usr/bin/env bash
# Sets up, builds everything under AddressSanitizer and UndefinedBehaviorSanitizer, and runs every
# test program through CTest; then builds the thread tests and the foundation's tests under
# ThreadSanitizer and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWEXMORAL_SANITIZE=ON >/dev/null
cmake --build build-test
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build-test --output-on-failure -j "$(nproc)"
# The thread tests once more under ThreadSanitizer, which cannot share a build with AddressSanitizer.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWEXMORAL_TSAN=ON -DWEXMORAL_SANITIZE=OFF -DWEXMORAL_BENCH=OFF >/dev/null
cmake --build build-tsan --target engine_runtime_thread_tests foundation_tests
TSAN_OPTIONS=halt_on_error=1 ./build-tsan/tests/engine_runtime_thread_tests
# The foundation's tests once more in that build: without an address checker the foundation keeps
# other layouts (records carved from blocks, array slots with the hash in their top bits).
TSAN_OPTIONS=halt_on_error=1 ./build-tsan/tests/foundation_tests
