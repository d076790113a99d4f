# Cross build for the console's own processor, the ARM920T (ARMv4T: no CLZ,
# BLX, LDRD/STRD, PLD or ARMv5E DSP instructions; no FPU), with Debian's
# gcc-arm-none-eabi, whose default libraries are ARMv4T ARM code with
# software floating point. No C library: the fixed-point engine and the
# score replayer run on the libc-free runtime in bare/.
#
#   cmake -S . -B build-v4t/eabi -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/arm-none-eabi.cmake \
#     -DSYNTH_HOST_BUILD_DIR=$PWD/build
#
# SYNTH_ARM_ABI picks the system-call convention and the ELF flags:
#   eabi  the ARM EABI (svc 0, "Version5 EABI"), with the toolchain's libgcc
#   oabi  the old ABI of the console's Linux 2.4 kernel (-mabi=apcs-gnu,
#         swi 0x900000 + n, no EABI version in the ELF header), linked with
#         a libgcc built for that ABI by tools/oabi-libgcc.sh
# cmake/arm-none-eabi-oabi.cmake sets oabi. Given with -D or as an
# environment variable; so are SYNTH_ARM_NONE_PREFIX (the tools' prefix,
# arm-none-eabi-) and SYNTH_ARM_QEMU_CPU (the qemu-arm model the tests run
# on, ti925t: an ARMv4T core that traps every later instruction).

set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(SYNTH_BARE ON)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SYNTH_ARM_ABI SYNTH_ARM_NONE_PREFIX SYNTH_ARM_QEMU_CPU)

macro(synth_bare_setting name default)
  if(NOT DEFINED ${name})
    if(DEFINED ENV{${name}})
      set(${name} "$ENV{${name}}")
    else()
      set(${name} "${default}")
    endif()
  endif()
endmacro()
synth_bare_setting(SYNTH_ARM_ABI eabi)
synth_bare_setting(SYNTH_ARM_NONE_PREFIX arm-none-eabi-)
synth_bare_setting(SYNTH_ARM_QEMU_CPU ti925t)
if(NOT SYNTH_ARM_ABI STREQUAL "eabi" AND NOT SYNTH_ARM_ABI STREQUAL "oabi")
  message(FATAL_ERROR "SYNTH_ARM_ABI is '${SYNTH_ARM_ABI}'; it is eabi or oabi")
endif()

set(CMAKE_C_COMPILER "${SYNTH_ARM_NONE_PREFIX}gcc")
set(CMAKE_CXX_COMPILER "${SYNTH_ARM_NONE_PREFIX}g++")
set(CMAKE_ASM_COMPILER "${SYNTH_ARM_NONE_PREFIX}gcc")
set(CMAKE_OBJDUMP "${SYNTH_ARM_NONE_PREFIX}objdump" CACHE FILEPATH "")
set(CMAKE_READELF "${SYNTH_ARM_NONE_PREFIX}readelf" CACHE FILEPATH "")

# ARM mode (Thumb would save space, not time), ARMv4T, soft float. The
# rest keeps the programs free of what needs a run-time we do not have:
# exceptions, RTTI, guarded statics; unused sections are dropped at link.
set(synth_bare_flags "-marm -march=armv4t -mfloat-abi=soft")
if(SYNTH_ARM_ABI STREQUAL "oabi")
  string(APPEND synth_bare_flags " -mabi=apcs-gnu")
endif()
set(CMAKE_C_FLAGS_INIT "${synth_bare_flags} -ffunction-sections -fdata-sections")
set(CMAKE_ASM_FLAGS_INIT "${synth_bare_flags}")
set(CMAKE_CXX_FLAGS_INIT
    "${synth_bare_flags} -fno-exceptions -fno-rtti -fno-threadsafe-statics -ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -Wl,--gc-sections -Wl,-e,_start -Wl,-z,noexecstack")

# The compiler check links nothing: there is no start-up code to link with.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The programs are static and need no sysroot.
find_program(SYNTH_ARM_QEMU qemu-arm)
if(SYNTH_ARM_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${SYNTH_ARM_QEMU};-cpu;${SYNTH_ARM_QEMU_CPU}")
endif()
