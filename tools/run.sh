#!/usr/bin/env bash
# Sets up, builds the engine and runs it headless ("-ui") on the default project packed into it.
# Only what it runs is built (the program, the bare program, the packing tool and the module
# assembler), optimised, in build-run; the tests and benchmarks are the test command's, and are not
# even configured here, so this build needs neither GoogleTest nor Google Benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
# As in the test command: ccache keys on paths relative to the checkout, so a clone elsewhere finds
# what a build of the same sources cached.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DWEXMORAL_TESTS=OFF -DWEXMORAL_BENCH=OFF >/dev/null
cmake --build build-run --target wexmoral-packed wexmoral-bare wexmoral-pack wexmoral-modasm
exec ./build-run/engine/wexmoral -ui "$@"
