#!/usr/bin/env bash
# Sets up the machine, builds everything in both number types and runs every
# test: the normal build, then the whole suite again under AddressSanitizer
# and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-machine.sh

jobs=$(nproc)
configure() {  # build-dir, extra cmake arguments...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

echo "== build (RelWithDebInfo)" >&2
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure --timeout 900

echo "== build-asan (address, undefined)" >&2
configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSYNTH_SANITIZE=address,undefined -DSYNTH_BUILD_BENCH=OFF
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan -j"$jobs" --output-on-failure --timeout 900
echo "All tests passed." >&2
