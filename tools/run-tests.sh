#!/usr/bin/env bash
# Sets up the machine, builds everything in both number types and runs every
# test: the normal build, with its end-to-end tests a second time on
# sdl12-compat (the SDL 1.2 of current distributions, over SDL2), then the
# whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, the
# note player, the shell with its audio thread, and the MIDI queue under
# ThreadSanitizer, then the browser build with its tests in headless Chromium
# and under node, then the ARM cross builds and their tests in emulation.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-machine.sh

# What the later stages fetch and install (the sdl12-compat libraries,
# emscripten and Chromium, the ARM cross compilers and QEMU, the armel
# sysroot) waits on the network and apt, not on the processor: it runs in the
# background while the first build compiles, one step after the other, as apt
# takes one user at a time. Each step is quick when done, so the stages that
# run it again only check it.
prefetch_log=$(mktemp)
(
  tools/sdl12-compat.sh "$PWD/build/sdl12-compat" >/dev/null
  tools/setup-web.sh
  tools/setup-arm.sh
  tools/arm-sysroot.sh "$PWD/build-arm/sysroot"  # where tools/arm-build.sh keeps it
) >"$prefetch_log" 2>&1 &
prefetch=$!
trap 'wait; rm -f "$prefetch_log"' EXIT  # never leave apt running behind us
prefetched() {
  local status=0
  wait "$prefetch" || status=$?
  cat "$prefetch_log" >&2
  [ "$status" -eq 0 ] || { echo "fetching what the later stages need failed" >&2; exit 1; }
}

jobs=$(nproc)
# lld links the machine's trees in about half the time of the default linker.
configure() {  # build-dir, extra cmake arguments...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld "$@" >/dev/null
}
# The sanitizer trees optimise at -O1 (with debug information for the
# reports), the level the sanitizers are made for: their code compiles in
# about two thirds of the time of -O2 and every check stays. The engine keeps
# its -O3 and the tests their -O0.
sanitized=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG")

echo "== build (RelWithDebInfo)" >&2
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure --timeout 900

# The programs on sdl12-compat, unpacked beside the build (the classic SDL
# stays the one the build links); the tests hand its directories to the
# programs they start as LD_LIBRARY_PATH and check that they run on it.
echo "== build: the end-to-end tests on sdl12-compat" >&2
prefetched
sdl12_compat=$(tools/sdl12-compat.sh build/sdl12-compat)
SYNTH_TEST_SDL_LIBRARY_PATH=$sdl12_compat \
  ctest --test-dir build -j"$jobs" --output-on-failure --timeout 900 -L e2e

echo "== build-asan (address, undefined)" >&2
configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo "${sanitized[@]}" -DSYNTH_SANITIZE=address,undefined -DSYNTH_BUILD_BENCH=OFF \
  -DSYNTH_SOAK_SECONDS=600  # ten minutes of audio: the hour runs in the first stage
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan -j"$jobs" --output-on-failure --timeout 900

echo "== build-tsan (thread): the note player, the shell, its audio thread, the programs, the MIDI queue and the LV2 instance" >&2
configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo "${sanitized[@]}" -DSYNTH_SANITIZE=thread -DSYNTH_BUILD_BENCH=OFF
cmake --build build-tsan -j"$jobs" --target player-tests-float player-tests-fixed \
  shell-tests-float shell-tests-fixed shell-sdl-tests-float shell-sdl-tests-fixed e2e-tests-float e2e-tests-fixed \
  midi-queue-tests lv2-instance-tests
ctest --test-dir build-tsan -j"$jobs" --output-on-failure --timeout 900 -L 'shell|player|e2e|midi-threads|lv2-instance'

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
# heaviest patch; the console package with a start of each program follows
# the console's own build below, whose synth-fixed it holds too. See
# cmake/ARM.md.
echo "== build-arm (armel cross build, tests in qemu-arm)" >&2
tools/arm-build.sh build-arm --host-build build
ctest --test-dir build-arm -j"$jobs" --output-on-failure --timeout 900 -E '_NOT_BUILT$'
tools/arm-count.sh build-arm --check

# The console's own processor: ARMv4T without a C library, in the EABI and
# in the console kernel's old ABI (Debian's arm-none-eabi compiler; an
# old-ABI libgcc built from GCC's source). Every program's instructions
# audited for ARMv4T, the audit tested, the ABI read from the files, and the
# replayer's audio identical to the PC renderer's under qemu-arm -cpu
# ti925t. Then the renderer itself on the console's own C and C++ libraries
# (uClibc-ng and libstdc++, built once into build-armv4t/console-libc),
# audited, ABI-checked and identical to the PC renderer, and synth-fixed on
# SDL 1.2 built for that C library: audited, its system calls all Linux
# 2.4's, started in emulation as far as its audio thread. See cmake/ARM.md.
echo "== build-armv4t (the console's ARMv4T, EABI and old ABI, and the renderer and synth-fixed on its C library; tests in qemu-arm -cpu ti925t)" >&2
tools/armv4t-build.sh build-armv4t --host-build build
for abi in eabi oabi console; do
  ctest --test-dir build-armv4t/$abi -j"$jobs" --output-on-failure --timeout 900
done
tools/arm-package.sh build-arm --console-build build-armv4t/console
echo "All tests passed." >&2
