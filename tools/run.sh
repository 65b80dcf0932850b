#!/usr/bin/env bash
# Sets up, builds the engine (optimised, with debug information) and runs it headless ("-ui") on
# the default project packed into it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
exec ./build/engine/wexmoral -ui "$@"
