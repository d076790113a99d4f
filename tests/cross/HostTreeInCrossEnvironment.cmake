# Configures the build machine's tree as a cross build does, from inside the
# environment a cross configure leaves: the ARM toolchain file read (which
# points pkg-config at an armel sysroot, here an empty one) and a user's
# compilers for the target exported. The host tree must still find the
# machine's own SDL and RtMidi.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -P HostTreeInCrossEnvironment.cmake
foreach(name SOURCE_DIR WORK_DIR GENERATOR)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "${name} is not set")
  endif()
endforeach()
list(APPEND CMAKE_MODULE_PATH "${SOURCE_DIR}/cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/sysroot")
set(SYNTH_ARM_SYSROOT "${WORK_DIR}/sysroot")
include("${SOURCE_DIR}/cmake/arm-linux-gnueabi.cmake")
if(NOT "$ENV{PKG_CONFIG_LIBDIR}" MATCHES "^${WORK_DIR}/sysroot" OR NOT "$ENV{PKG_CONFIG_SYSROOT_DIR}" STREQUAL "${WORK_DIR}/sysroot")
  message(FATAL_ERROR "the ARM toolchain file no longer exports the sysroot's pkg-config settings; "
                      "this test must follow what it exports now")
endif()
set(ENV{CC} arm-linux-gnueabi-gcc)
set(ENV{CXX} arm-linux-gnueabi-g++)
set(ENV{CFLAGS} -march=armv5te)
set(ENV{CXXFLAGS} -march=armv5te)
set(ENV{PKG_CONFIG_PATH} "${WORK_DIR}/sysroot/usr/lib/pkgconfig")

include(SynthHostTree)
synth_configure_host_tree("${SOURCE_DIR}" "${WORK_DIR}/host" "${GENERATOR}" Release result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring the host tree inside the cross environment failed (status ${result})")
endif()

file(STRINGS "${WORK_DIR}/host/CMakeCache.txt" compilers REGEX "^CMAKE_CXX_COMPILER:")
if(compilers MATCHES "arm-linux")
  message(FATAL_ERROR "the host tree took the target's compiler: ${compilers}")
endif()
file(STRINGS "${WORK_DIR}/host/CMakeCache.txt" sdl_found REGEX "^SDL_FOUND:")
if(NOT sdl_found MATCHES "=1$")
  message(FATAL_ERROR "the host tree did not find the machine's SDL")
endif()
file(STRINGS "${WORK_DIR}/host/CMakeCache.txt" found_in REGEX "^(SDL|RTMIDI)[A-Za-z0-9_]*(LIBDIR|INCLUDE_DIRS):")
if(found_in MATCHES "sysroot")
  message(FATAL_ERROR "the host tree took libraries from the target's sysroot: ${found_in}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "the host tree configured with the build machine's compiler and libraries")
