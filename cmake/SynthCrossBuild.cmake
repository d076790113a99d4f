# What a cross build needs beyond its toolchain file: the build machine's own
# generators, and a way for a test to start an emulated program.
#
# The lookup tables and the panel artwork are the same data on every
# platform, so their generators run on the build machine, built with its own
# compiler, and never in emulation (where another C library could round a
# table entry differently). The host's renderers come along for the test that
# compares the two platforms' audio.
#
# They are built in a separate tree for the build machine, SYNTH_HOST_BUILD_DIR
# (default: host/ in this build tree). An existing host build tree of this
# source, such as the normal build, may be named instead; it is then only
# built, never reconfigured. The tree is built once while configuring, since
# the generators must exist then, and again at the start of every build
# (target synth-host-tools), so that a change to a generator reaches the
# tables. A SYNTH_TABLE_GENERATOR or SYNTH_ART_GENERATOR given on the command
# line is used as it is.
#
# Sets SYNTH_HOST_RENDER_float and SYNTH_HOST_RENDER_fixed, the host's
# renderers, defines synth_emulated_program() and the console-package target
# (cmake/ConsolePackage.cmake).

set(SYNTH_HOST_BUILD_DIR "${CMAKE_BINARY_DIR}/host" CACHE PATH
    "Build tree for the build machine's generators and renderers in a cross build")
set(SYNTH_HOST_BUILD_TYPE Release CACHE STRING "Build type of a host tree configured here")

set(host_dir "${SYNTH_HOST_BUILD_DIR}")
set(host_table_generator "${host_dir}/engine/tables/generate-tables")
set(host_art_generator "${host_dir}/gui/art/generate-art")
set(host_targets generate-tables generate-art synth-render-float synth-render-fixed)
set(SYNTH_HOST_RENDER_float "${host_dir}/tools/synth-render-float")
set(SYNTH_HOST_RENDER_fixed "${host_dir}/tools/synth-render-fixed")

# Our own defaults follow SYNTH_HOST_BUILD_DIR; a generator that someone gave
# is left alone. An empty one would mean "build it here", which a cross build
# cannot run.
foreach(kind TABLE ART)
  string(TOLOWER ${kind} lower)
  if(NOT SYNTH_${kind}_GENERATOR OR SYNTH_${kind}_GENERATOR STREQUAL "${SYNTH_HOST_${kind}_DEFAULT}")
    set(SYNTH_${kind}_GENERATOR "${host_${lower}_generator}" CACHE FILEPATH
        "The ${lower} generator, built for the build machine" FORCE)
  endif()
  set(SYNTH_HOST_${kind}_DEFAULT "${host_${lower}_generator}" CACHE INTERNAL "")
endforeach()

include(SynthHostTree)
if(NOT EXISTS "${host_dir}/CMakeCache.txt")
  message(STATUS "Configuring the build machine's tools in ${host_dir}")
  synth_configure_host_tree("${PROJECT_SOURCE_DIR}" "${host_dir}" "${CMAKE_GENERATOR}" "${SYNTH_HOST_BUILD_TYPE}"
                            host_result)
  if(NOT host_result EQUAL 0)
    message(FATAL_ERROR "Could not configure the build machine's tools in ${host_dir}")
  endif()
endif()

# Building may configure the host tree again (after a change to a
# CMakeLists.txt), so it too runs without the cross environment.
synth_host_command(host_build ${CMAKE_COMMAND} --build "${host_dir}" --target ${host_targets})
message(STATUS "Building the build machine's tools in ${host_dir}")
execute_process(
  COMMAND ${host_build}
  RESULT_VARIABLE host_result
  OUTPUT_QUIET)
if(NOT host_result EQUAL 0)
  message(FATAL_ERROR "Could not build the build machine's tools (${host_targets}) in ${host_dir}")
endif()

# Brought up to date before anything that runs them; restat keeps what
# depends on an unchanged generator from being rebuilt.
add_custom_target(synth-host-tools ALL
  COMMAND ${host_build}
  BYPRODUCTS "${host_table_generator}" "${host_art_generator}"
             "${SYNTH_HOST_RENDER_float}" "${SYNTH_HOST_RENDER_fixed}"
  COMMENT "Building the build machine's generators and renderers"
  USES_TERMINAL
  VERBATIM)

# synth_emulated_program(VAR TARGET): VAR becomes the path of a small shell
# script that runs TARGET through CMAKE_CROSSCOMPILING_EMULATOR. A test that
# starts a program itself (posix_spawn, not through CTest) starts the script;
# the kernel runs it natively, also from inside an emulated test.
function(synth_emulated_program var target)
  set(script "${CMAKE_BINARY_DIR}/emulated/${target}")
  set(${var} "${script}" PARENT_SCOPE)
  get_property(done GLOBAL PROPERTY SYNTH_EMULATED_${target})
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY SYNTH_EMULATED_${target} TRUE)
  set(quoted "")
  foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
    string(APPEND quoted "'${word}' ")
  endforeach()
  file(GENERATE OUTPUT "${script}"
       CONTENT "#!/bin/sh\nexec ${quoted}'$<TARGET_FILE:${target}>' \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()

# The libc-free build (cmake/arm-none-eabi.cmake) has no programs to package.
if(NOT SYNTH_BARE)
  include(ConsolePackage)
endif()
