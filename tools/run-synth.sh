#!/usr/bin/env bash
# Sets up the machine, builds, and runs the engine benchmark (the playable
# programs will take its place here).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-machine.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
for flavour in float fixed; do
  build/bench/engine-bench-$flavour
done
