# The number-type switch. Code that computes with Sample is compiled once per
# flavour: "float" (Sample is a 32-bit float) and "fixed" (Sample is Q20).
# SYNTH_FIXED is the one definition that selects it; fixed/Sample.h reads it.
set(SYNTH_FLAVOURS float fixed)

function(synth_flavour_setup target flavour)
  if(flavour STREQUAL "fixed")
    target_compile_definitions(${target} PUBLIC SYNTH_FIXED=1)
  else()
    target_compile_definitions(${target} PUBLIC SYNTH_FIXED=0)
  endif()
  synth_warnings(${target})
endfunction()

# synth_flavoured_library(NAME SOURCES ... [FLAVOURED deps...] [LIBS deps...])
# makes NAME-float and NAME-fixed; FLAVOURED deps link their own flavour.
function(synth_flavoured_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;FLAVOURED;LIBS" ${ARGN})
  foreach(flavour ${SYNTH_FLAVOURS})
    set(target ${name}-${flavour})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    synth_flavour_setup(${target} ${flavour})
    foreach(dep ${ARG_FLAVOURED})
      target_link_libraries(${target} PUBLIC ${dep}-${flavour})
    endforeach()
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  endforeach()
endfunction()

# synth_flavoured_executable(NAME SOURCES ... [FLAVOURED ...] [LIBS ...])
function(synth_flavoured_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;FLAVOURED;LIBS" ${ARGN})
  foreach(flavour ${SYNTH_FLAVOURS})
    set(target ${name}-${flavour})
    add_executable(${target} ${ARG_SOURCES})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    synth_flavour_setup(${target} ${flavour})
    foreach(dep ${ARG_FLAVOURED})
      target_link_libraries(${target} PRIVATE ${dep}-${flavour})
    endforeach()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  endforeach()
endfunction()

# synth_flavoured_test(NAME SOURCES ... [FLAVOURED ...] [LIBS ...])
# one GoogleTest executable per flavour, its tests registered with CTest
# under the names NAME-float.* and NAME-fixed.*
function(synth_flavoured_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;FLAVOURED;LIBS" ${ARGN})
  synth_flavoured_executable(${name} SOURCES ${ARG_SOURCES} FLAVOURED ${ARG_FLAVOURED}
                             LIBS GTest::gtest GTest::gtest_main ${ARG_LIBS})
  foreach(flavour ${SYNTH_FLAVOURS})
    gtest_discover_tests(${name}-${flavour} TEST_PREFIX "${flavour}." DISCOVERY_TIMEOUT 60
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endforeach()
endfunction()
