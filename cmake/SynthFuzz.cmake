# What the fuzz targets share. libFuzzer needs clang while the normal build
# may use g++, so each target is compiled by its own clang++ invocation, with
# AddressSanitizer and UndefinedBehaviorSanitizer, and CTest runs it for a
# bounded time.
option(SYNTH_FUZZ "Build and run the fuzz targets (needs clang++ with libFuzzer)" ON)
find_program(SYNTH_FUZZ_CLANG NAMES clang++ clang++-16 clang++-15 clang++-14)

# Sets VAR to TRUE when this build makes fuzz targets. Not under
# SYNTH_SANITIZE (the targets are sanitized in every build, so the test
# would only run a second time), not in a cross build (it cannot run them
# here), and not with a clang++ that lacks the libFuzzer runtime, which
# skips the targets rather than failing the build.
function(synth_fuzz_available var)
  set(${var} FALSE PARENT_SCOPE)
  if(NOT SYNTH_FUZZ OR NOT SYNTH_FUZZ_CLANG OR SYNTH_SANITIZE OR CMAKE_CROSSCOMPILING)
    return()
  endif()
  get_property(probed GLOBAL PROPERTY SYNTH_FUZZ_PROBED)
  if(NOT probed)
    set(probe_dir ${CMAKE_BINARY_DIR}/fuzz-probe)
    file(MAKE_DIRECTORY ${probe_dir})
    file(WRITE ${probe_dir}/probe.cpp
         "#include <cstddef>\n#include <cstdint>\n"
         "extern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
    execute_process(
      COMMAND ${SYNTH_FUZZ_CLANG} -std=c++20 -fsanitize=fuzzer,address,undefined ${probe_dir}/probe.cpp
              -o ${probe_dir}/probe
      RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
    set_property(GLOBAL PROPERTY SYNTH_FUZZ_PROBED TRUE)
    set_property(GLOBAL PROPERTY SYNTH_FUZZ_WORKS ${probe_result})
    if(NOT probe_result EQUAL 0)
      message(STATUS "fuzz targets skipped: ${SYNTH_FUZZ_CLANG} cannot build a libFuzzer target")
    endif()
  endif()
  get_property(works GLOBAL PROPERTY SYNTH_FUZZ_WORKS)
  if(works EQUAL 0)
    set(${var} TRUE PARENT_SCOPE)
  endif()
endfunction()

# Appends to VAR the absolute paths of the .cpp sources of the given
# libraries, as their CMakeLists list them.
function(synth_fuzz_library_sources var)
  set(sources ${${var}})
  foreach(library ${ARGN})
    get_target_property(library_sources ${library} SOURCES)
    get_target_property(library_dir ${library} SOURCE_DIR)
    foreach(source ${library_sources})
      if(source MATCHES "\\.cpp$")
        if(NOT IS_ABSOLUTE ${source})
          set(source ${library_dir}/${source})
        endif()
        list(APPEND sources ${source})
      endif()
    endforeach()
  endforeach()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# Adds NAME, a target of the default build that makes the fuzz executable
# FUZZER from SOURCES with clang++, libFuzzer and both sanitizers. FLAGS
# are added to the common ones; DEPENDS are files (headers, objects) whose
# change makes it again.
function(synth_fuzz_executable name fuzzer)
  cmake_parse_arguments(ARG "" "COMMENT" "SOURCES;FLAGS;DEPENDS" ${ARGN})
  get_filename_component(fuzzer_dir ${fuzzer} DIRECTORY)
  add_custom_command(
    OUTPUT ${fuzzer}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${fuzzer_dir}
    COMMAND ${SYNTH_FUZZ_CLANG} -std=c++20 -O1 -g -fno-omit-frame-pointer
            -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -Wall -Wextra
            ${ARG_FLAGS} -I${PROJECT_SOURCE_DIR} ${ARG_SOURCES} -o ${fuzzer}
    DEPENDS ${ARG_SOURCES} ${ARG_DEPENDS}
    COMMENT "${ARG_COMMENT}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${fuzzer})
endfunction()
