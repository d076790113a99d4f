#!/usr/bin/env bash
# Builds the console's own processor's programs (ARMv4T, no C library:
# cmake/arm-none-eabi.cmake) in both system-call ABIs, BUILD_DIR/eabi and
# BUILD_DIR/oabi (default build-armv4t): the fixed-point score replayer
# synth-replay-fixed and the instruction-count harness
# engine-region-count-fixed, with the checks of tests/armv4t/. Then the
# renderer synth-render-fixed in the old ABI on the console's C and C++
# libraries (cmake/arm-console-linux.cmake), BUILD_DIR/console, with its
# checks. The tables'
# generator and the PC renderer the checks compare with come from a host
# build tree of this source (default BUILD_DIR/host, configured and built
# here when missing). Then:
#   ctest --test-dir build-armv4t/oabi          the checks, in qemu-arm -cpu ti925t
#   ctest --test-dir build-armv4t/console       the renderer's checks
#   tools/arm-count.sh build-armv4t/oabi --cpu ti925t --flavours fixed
#
#   tools/armv4t-build.sh [BUILD_DIR] [--host-build DIR] [-- CMAKE_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-armv4t
usage="[BUILD_DIR] [--host-build DIR] [-- CMAKE_ARGS...]"
flags=()
source tools/cross-build-options.sh

tools/setup-machine.sh
tools/setup-arm.sh

for abi in eabi oabi; do
  toolchain=cmake/arm-none-eabi.cmake
  [ "$abi" = oabi ] && toolchain=cmake/arm-none-eabi-oabi.cmake
  cmake -S . -B "$build/$abi" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/$toolchain" -DSYNTH_HOST_BUILD_DIR="$host" "${extra[@]}" >/dev/null
  cmake --build "$build/$abi"
done

# The renderer on the console's own C and C++ libraries, built once into
# BUILD_DIR/console-libc (tools/console-libc.sh; about four minutes on two
# cores, then kept while its sources are the same), and its checks.
# Release at -O2 as in the other ARM builds: GCC 12 warns falsely about
# std::string at -O3 (-Wrestrict), and the engine has -O3 of its own.
tools/console-libc.sh "$build/console-libc" "$(nproc)"
tools/console-sdl.sh "$build/console-libc" "$(nproc)"
cmake -S . -B "$build/console" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/arm-console-linux.cmake" -DSYNTH_CONSOLE_LIBC_DIR="$build/console-libc" \
  -DSYNTH_HOST_BUILD_DIR="$host" "${extra[@]}" >/dev/null
cmake --build "$build/console" --target console-checks
