#!/usr/bin/env bash
# Cross-builds the synthesizer for ARM (Debian's armel: ARMv5TE, soft float)
# in BUILD_DIR (default build-arm): installs what is missing, lays out the
# armel sysroot in BUILD_DIR/sysroot, configures with
# cmake/arm-linux-gnueabi.cmake and builds the two programs, the two
# renderers, the instruction-count harness and the tests that run under
# qemu-arm (target arm-tests). Then:
#   ctest --test-dir build-arm -E _NOT_BUILT       the tests, in emulation
#   tools/arm-count.sh build-arm                   instructions per sample
#   cmake --build build-arm --target console-package
#
#   tools/arm-build.sh [BUILD_DIR] [--all] [--host-build DIR] [-- CMAKE_ARGS...]
#     --all             build every target, not only the ones above
#     --host-build DIR  take the build machine's generators and renderers from
#                       this host build tree of the same source (it is built,
#                       never reconfigured); default BUILD_DIR/host
#     CMAKE_ARGS        more configure arguments, e.g. -DSYNTH_ARM_MARCH=armv4t
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-arm
usage="[BUILD_DIR] [--all] [--host-build DIR] [-- CMAKE_ARGS...]"
flags=(all)
all=0
source tools/cross-build-options.sh

tools/setup-machine.sh
tools/setup-arm.sh
tools/arm-sysroot.sh "$build/sysroot"

# Release at -O2, as the PC build optimises (the engine has -O3 of its own),
# without the debug information that would make the tests compile for
# twice as long; CMAKE_ARGS can ask for another build type.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/arm-linux-gnueabi.cmake" \
  -DSYNTH_ARM_SYSROOT="$build/sysroot" -DSYNTH_HOST_BUILD_DIR="$host" -DSYNTH_MIDI=OFF \
  "${extra[@]}" >/dev/null

if [ "$all" -eq 1 ]; then
  cmake --build "$build"
else
  cmake --build "$build" --target arm-tests synth-float synth-fixed synth-render-float synth-render-fixed \
    engine-region-count-float engine-region-count-fixed
fi
