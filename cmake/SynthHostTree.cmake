# The build machine's tree inside a cross build: what its configure and build
# run with. A cross build's environment describes the target: the toolchain
# files export where pkg-config finds the target's libraries
# (PKG_CONFIG_LIBDIR, PKG_CONFIG_SYSROOT_DIR), and a user may have set the
# compilers and flags for it. The host tree must see none of that, or it
# would look for the build machine's SDL and RtMidi in the armel sysroot.
#
# Used by SynthCrossBuild.cmake, and by the test that configures a host tree
# from inside a cross configure's environment (tests/cross/).

set(SYNTH_HOST_UNSET_ENVIRONMENT
    CC CXX CPP AR LD RANLIB CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
    CMAKE_TOOLCHAIN_FILE CMAKE_SYSROOT
    PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_PATH)

# synth_host_command(VAR COMMAND...): VAR becomes COMMAND run under
# `cmake -E env` with the cross environment above removed.
function(synth_host_command var)
  set(command ${CMAKE_COMMAND} -E env)
  foreach(name IN LISTS SYNTH_HOST_UNSET_ENVIRONMENT)
    list(APPEND command --unset=${name})
  endforeach()
  set(${var} ${command} ${ARGN} PARENT_SCOPE)
endfunction()

# synth_configure_host_tree(SOURCE_DIR BINARY_DIR GENERATOR BUILD_TYPE
# RESULT_VAR): configures the build machine's tree with its own compiler,
# without tests or benchmarks; RESULT_VAR is cmake's exit status.
function(synth_configure_host_tree source_dir binary_dir generator build_type result_var)
  synth_host_command(command
    ${CMAKE_COMMAND} -S "${source_dir}" -B "${binary_dir}" -G "${generator}"
    -DCMAKE_BUILD_TYPE=${build_type} -DSYNTH_BUILD_TESTS=OFF -DSYNTH_BUILD_BENCH=OFF)
  execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_QUIET)
  set(${result_var} ${result} PARENT_SCOPE)
endfunction()
