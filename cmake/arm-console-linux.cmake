# Cross build for the console itself: the ARM920T (ARMv4T, no FPU) under
# its Linux 2.4 kernel, in the old system-call ABI, on the C and C++
# libraries that tools/console-libc.sh builds (uClibc-ng with LinuxThreads,
# libstdc++ from the compiler's GCC source, both static). It builds the
# offline renderer, synth-render-fixed, and synth-fixed, each one static program, and their
# checks (tests/armv4t/): the instruction audit, the ABI read from the file,
# and bit identity with the PC renderer under qemu-arm -cpu ti925t.
#
#   tools/console-libc.sh build-console-libc/libc
#   cmake -S . -B build-console-libc/render -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/arm-console-linux.cmake \
#     -DSYNTH_CONSOLE_LIBC_DIR=$PWD/build-console-libc/libc -DSYNTH_HOST_BUILD_DIR=$PWD/build
#
# tools/armv4t-build.sh does both, and builds SDL 1.2 for that C library
# first (tools/console-sdl.sh), so that synth-fixed and synth-float are
# built as well.

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SYNTH_CONSOLE_LIBC_DIR)
if(NOT DEFINED SYNTH_CONSOLE_LIBC_DIR AND DEFINED ENV{SYNTH_CONSOLE_LIBC_DIR})
  set(SYNTH_CONSOLE_LIBC_DIR "$ENV{SYNTH_CONSOLE_LIBC_DIR}")
endif()
if(NOT SYNTH_CONSOLE_LIBC_DIR OR NOT EXISTS "${SYNTH_CONSOLE_LIBC_DIR}/bin/arm-console-linux-g++")
  message(FATAL_ERROR "SYNTH_CONSOLE_LIBC_DIR is '${SYNTH_CONSOLE_LIBC_DIR}': it must name the directory "
                      "tools/console-libc.sh built (it holds bin/arm-console-linux-g++)")
endif()

# The wrappers carry the processor, the ABI and the libraries.
set(SYNTH_ARM_TOOLCHAIN_PREFIX "${SYNTH_CONSOLE_LIBC_DIR}/bin/arm-console-linux-")
set(SYNTH_ARM_MARCH armv4t)
set(SYNTH_ARM_MTUNE arm920t)
set(SYNTH_ARM_QEMU_CPU ti925t)
set(SYNTH_ARM_SYSROOT "")
set(SYNTH_CONSOLE_LIBC ON)
# The C library is built for the 2.4 kernel's system calls only
# (tools/console-libc.sh), so the programs take the calls it has.
set(SYNTH_LINUX_2_4 ON CACHE BOOL "")
include(${CMAKE_CURRENT_LIST_DIR}/arm-linux-gnueabi.cmake)
# Static, so unused code of the libraries is dropped at link: without it
# the renderer carried 770 kB more of libstdc++'s locale and stream code.
string(APPEND CMAKE_C_FLAGS_INIT " -ffunction-sections -fdata-sections")
string(APPEND CMAKE_CXX_FLAGS_INIT " -ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--gc-sections")
set(CMAKE_OBJDUMP arm-none-eabi-objdump CACHE FILEPATH "")
set(CMAKE_READELF arm-none-eabi-readelf CACHE FILEPATH "")

# SDL 1.2 (tools/console-sdl.sh) lives in the C library's sysroot, found
# through its sdl.pc; with it the interactive programs are built. Neither
# libpng nor GoogleTest is built for this C library.
if(EXISTS "${SYNTH_CONSOLE_LIBC_DIR}/sysroot/usr/lib/pkgconfig/sdl.pc")
  set(ENV{PKG_CONFIG_LIBDIR} "${SYNTH_CONSOLE_LIBC_DIR}/sysroot/usr/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
  set(SYNTH_SDL ON CACHE BOOL "")
else()
  set(SYNTH_SDL OFF CACHE BOOL "")
endif()
set(SYNTH_PNG OFF CACHE BOOL "")
set(SYNTH_BUILD_TESTS OFF CACHE BOOL "")
set(SYNTH_BUILD_BENCH OFF CACHE BOOL "")
