#!/usr/bin/env bash
# Builds the synthesizer for WebAssembly with Debian's emscripten in
# BUILD_DIR (default build-web): the code that computes (engine, panel,
# toolkit, note player, program files) and the tools that run under node,
# among them the offline renderers build-web/tools/synth-render-float.js and
# synth-render-fixed.js (each with its .wasm beside it). The lookup tables
# and the artwork come from generators built for this machine in a host tree
# (BUILD_DIR/host by default). Then:
#   tests/web/compare-renders.sh build build-web
#     renders every score of tests/arm/scores with the PC's renderers (of the
#     normal build in build/) and the WebAssembly ones under node, and
#     requires the same bytes
# Installs emscripten first when it is missing (tools/setup-web.sh). The
# build runs as many jobs as ninja's default unless CMAKE_BUILD_PARALLEL_LEVEL
# says otherwise.
#
#   tools/web-build.sh [BUILD_DIR] [--host-build DIR] [-- CMAKE_ARGS...]
#     --host-build DIR  take the build machine's generators and renderers from
#                       this host build tree of the same source (it is built,
#                       never reconfigured); default BUILD_DIR/host
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-web
usage="[BUILD_DIR] [--host-build DIR] [-- CMAKE_ARGS...]"
flags=()
source tools/cross-build-options.sh

tools/setup-machine.sh
tools/setup-web.sh

# Debian's emscripten runs its JavaScript tools with the machine's node and
# looks for their modules (acorn and the like) where Debian's node would; a
# node from elsewhere needs to be told.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# Release at -O2, as the ARM build: the engine has -O3 of its own, and debug
# information would make every link far slower.
emcmake cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" \
  -DSYNTH_HOST_BUILD_DIR="$host" "${extra[@]}" >/dev/null
cmake --build "$build"
