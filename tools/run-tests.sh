#!/usr/bin/env bash
# Sets up the machine, builds everything in both number types and runs every
# test: the normal build, with its end-to-end tests a second time on
# sdl12-compat (the SDL 1.2 of current distributions, over SDL2), then the
# whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, the
# note player, the shell with its audio thread, and the MIDI queue under
# ThreadSanitizer, then the browser build with its tests in headless Chromium
# and under node, then the ARM cross build and its tests in emulation.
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

# The programs on sdl12-compat, unpacked beside the build (the classic SDL
# stays the one the build links); the tests hand its directories to the
# programs they start as LD_LIBRARY_PATH and check that they run on it.
echo "== build: the end-to-end tests on sdl12-compat" >&2
sdl12_compat=$(tools/sdl12-compat.sh build/sdl12-compat)
SYNTH_TEST_SDL_LIBRARY_PATH=$sdl12_compat \
  ctest --test-dir build -j"$jobs" --output-on-failure --timeout 900 -L e2e

echo "== build-asan (address, undefined)" >&2
configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSYNTH_SANITIZE=address,undefined -DSYNTH_BUILD_BENCH=OFF \
  -DSYNTH_SOAK_SECONDS=600  # ten minutes of audio: the hour runs in the first stage
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan -j"$jobs" --output-on-failure --timeout 900

echo "== build-tsan (thread): the note player, the shell, its audio thread, the programs and the MIDI queue" >&2
configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSYNTH_SANITIZE=thread -DSYNTH_BUILD_BENCH=OFF
cmake --build build-tsan -j"$jobs" --target player-tests-float player-tests-fixed \
  shell-tests-float shell-tests-fixed shell-sdl-tests-float shell-sdl-tests-fixed e2e-tests-float e2e-tests-fixed \
  midi-queue-tests
ctest --test-dir build-tsan -j"$jobs" --output-on-failure --timeout 900 -L 'shell|player|e2e|midi-threads'

# ---- browser ------------------------------------------------------------
# synth-float as a web page and the offline renderers for node, built with
# Debian's emscripten from the same source (generators and tables from the
# normal build); the page in headless Chromium, and the WebAssembly
# renderers' bit identity with the PC's. See README "In a browser".
echo "== build-web (emscripten: the page in headless Chromium, the renderers under node)" >&2
tools/web-build.sh build-web --host-build build
tests/web/run-browser-tests.sh build build-web

# ---- ARM ----------------------------------------------------------------
# The armel cross build (Debian's toolchain, ARMv5TE soft float; generators
# and PC renderers from the normal build above), its tests in qemu-arm (Q20,
# engine, program files, panel, renderer, note player, shell, and the ARM
# renderers' bit identity with the PC's), the instruction budget of the
# heaviest patch, and the console package with a start of each program. See
# cmake/ARM.md.
echo "== build-arm (armel cross build, tests in qemu-arm)" >&2
tools/arm-build.sh build-arm --host-build build
ctest --test-dir build-arm -j"$jobs" --output-on-failure --timeout 900 -E '_NOT_BUILT$'
tools/arm-count.sh build-arm --check
tools/arm-package.sh build-arm
echo "All tests passed." >&2
