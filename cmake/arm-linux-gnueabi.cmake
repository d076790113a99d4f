# Cross build for ARM Linux with the soft-float EABI (Debian's armel), the
# processor class of the handheld console: no FPU, so every float operation
# is a call into libgcc's software floating point.
#
#   cmake -S . -B build-arm -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake \
#     -DSYNTH_ARM_SYSROOT=$PWD/build-arm/sysroot
#
# Defaults are Debian's arm-linux-gnueabi-gcc/g++ for ARMv5TE (ARM926 class).
# To use another toolchain, such as the console's own ARMv4T one:
#   SYNTH_ARM_TOOLCHAIN_PREFIX  prefix of the tool names, with a path if they
#                               are not on PATH: /opt/arm/bin/arm-linux-
#   SYNTH_ARM_MARCH             -march value (armv5te; armv4t for ARM920T)
#   SYNTH_ARM_MTUNE             -mtune value (empty: the compiler's default)
#   SYNTH_ARM_FLOAT_ABI         -mfloat-abi value (soft; empty passes none,
#                               for a compiler that predates the option)
#   SYNTH_ARM_SYSROOT           where the ARM libraries (SDL 1.2, libpng,
#                               zlib, GoogleTest) and their run-time live;
#                               tools/arm-sysroot.sh lays one out from Debian's
#                               packages. Searched by find_package, and given
#                               to qemu-arm -L to run the tests.
#   SYNTH_ARM_COMPILER_SYSROOT  passed to the compiler as --sysroot (empty:
#                               the compiler's own); for a toolchain that
#                               keeps its C library in a separate tree
#   SYNTH_ARM_QEMU_CPU          qemu-arm -cpu model for the tests (arm926)
# Each may be given with -D or as an environment variable of the same name.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

# try_compile projects read this file again; these carry the choices there.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES
     SYNTH_ARM_TOOLCHAIN_PREFIX SYNTH_ARM_MARCH SYNTH_ARM_MTUNE SYNTH_ARM_FLOAT_ABI
     SYNTH_ARM_SYSROOT SYNTH_ARM_COMPILER_SYSROOT SYNTH_ARM_QEMU_CPU)

macro(synth_arm_setting name default)
  if(NOT DEFINED ${name})
    if(DEFINED ENV{${name}})
      set(${name} "$ENV{${name}}")
    else()
      set(${name} "${default}")
    endif()
  endif()
endmacro()

synth_arm_setting(SYNTH_ARM_TOOLCHAIN_PREFIX "arm-linux-gnueabi-")
synth_arm_setting(SYNTH_ARM_MARCH "armv5te")
synth_arm_setting(SYNTH_ARM_MTUNE "")
synth_arm_setting(SYNTH_ARM_FLOAT_ABI "soft")
synth_arm_setting(SYNTH_ARM_SYSROOT "")
synth_arm_setting(SYNTH_ARM_COMPILER_SYSROOT "")
synth_arm_setting(SYNTH_ARM_QEMU_CPU "arm926")

set(CMAKE_C_COMPILER "${SYNTH_ARM_TOOLCHAIN_PREFIX}gcc")
set(CMAKE_CXX_COMPILER "${SYNTH_ARM_TOOLCHAIN_PREFIX}g++")

set(synth_arm_flags "-march=${SYNTH_ARM_MARCH}")
if(SYNTH_ARM_MTUNE)
  string(APPEND synth_arm_flags " -mtune=${SYNTH_ARM_MTUNE}")
endif()
if(SYNTH_ARM_FLOAT_ABI)
  string(APPEND synth_arm_flags " -mfloat-abi=${SYNTH_ARM_FLOAT_ABI}")
endif()
set(CMAKE_C_FLAGS_INIT "${synth_arm_flags}")
set(CMAKE_CXX_FLAGS_INIT "${synth_arm_flags}")

if(SYNTH_ARM_COMPILER_SYSROOT)
  set(CMAKE_SYSROOT "${SYNTH_ARM_COMPILER_SYSROOT}")
endif()

# Libraries and headers come from the ARM trees only, never from the build
# machine's /usr; programs (code generators, qemu) from the build machine.
set(CMAKE_FIND_ROOT_PATH ${SYNTH_ARM_SYSROOT} ${SYNTH_ARM_COMPILER_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(SYNTH_ARM_SYSROOT AND NOT IS_DIRECTORY "${SYNTH_ARM_SYSROOT}")
  message(FATAL_ERROR "SYNTH_ARM_SYSROOT ${SYNTH_ARM_SYSROOT} does not exist; "
                      "tools/arm-sysroot.sh ${SYNTH_ARM_SYSROOT} lays one out from Debian's armel packages")
endif()

if(SYNTH_ARM_SYSROOT)
  # Debian's armel packages keep their libraries in multiarch directories.
  set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabi)
  # A shared library's own dependencies (SDL's X11, ALSA, PulseAudio, ...)
  # are looked up at link time in the sysroot, in every directory that holds
  # shared libraries (PulseAudio keeps one in a directory of its own); they
  # are not linked into the program.
  file(GLOB_RECURSE synth_arm_shared LIST_DIRECTORIES false
       "${SYNTH_ARM_SYSROOT}/lib/lib*.so*" "${SYNTH_ARM_SYSROOT}/usr/lib/lib*.so*")
  set(synth_arm_dirs "")
  foreach(library IN LISTS synth_arm_shared)
    get_filename_component(library_dir "${library}" DIRECTORY)
    list(APPEND synth_arm_dirs "${library_dir}")
  endforeach()
  list(REMOVE_DUPLICATES synth_arm_dirs)
  set(synth_arm_link "")
  foreach(library_dir IN LISTS synth_arm_dirs)
    string(APPEND synth_arm_link " -Wl,-rpath-link,${library_dir}")
  endforeach()
  set(CMAKE_EXE_LINKER_FLAGS_INIT "${synth_arm_link}")
  set(CMAKE_SHARED_LINKER_FLAGS_INIT "${synth_arm_link}")

  # pkg-config, for whoever asks it, reads the sysroot's .pc files.
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "${SYNTH_ARM_SYSROOT}")
  set(ENV{PKG_CONFIG_LIBDIR}
      "${SYNTH_ARM_SYSROOT}/usr/lib/arm-linux-gnueabi/pkgconfig:${SYNTH_ARM_SYSROOT}/usr/lib/pkgconfig:${SYNTH_ARM_SYSROOT}/usr/share/pkgconfig")
endif()

# Tests and build-time test discovery run the ARM executables in user-mode
# QEMU on the ARM926 model, with the sysroot's dynamic loader and libraries.
find_program(SYNTH_ARM_QEMU qemu-arm)
if(SYNTH_ARM_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${SYNTH_ARM_QEMU};-cpu;${SYNTH_ARM_QEMU_CPU}")
  if(SYNTH_ARM_SYSROOT)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -L "${SYNTH_ARM_SYSROOT}")
  endif()
endif()
