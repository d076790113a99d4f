# cmake -DROOT=dir -DFOLDER=engine -DALLOWED=engine/,fixed/ -P IncludeRules.cmake
#
# Fails, naming every offending line, when a source or header under
# ROOT/FOLDER includes anything but a header under one of the ALLOWED
# folders ("..." includes), a header of the C++ standard library (<...>
# includes with a bare name such as <cstdint>) or one of the compiler's
# intrinsics headers (<xmmintrin.h>; code using them keeps a plain C++
# twin). So a folder that must stay free of the others (the engine builds
# for the console, the browser and a plugin alike) cannot start leaning on
# them unnoticed.
if(NOT DEFINED ROOT OR NOT DEFINED FOLDER OR NOT DEFINED ALLOWED)
  message(FATAL_ERROR "usage: cmake -DROOT=dir -DFOLDER=name -DALLOWED=a/,b/ -P IncludeRules.cmake")
endif()
string(REPLACE "," ";" ALLOWED "${ALLOWED}")
if(NOT IS_DIRECTORY "${ROOT}/${FOLDER}")
  message(FATAL_ERROR "${ROOT}/${FOLDER} is not a directory")
endif()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${FOLDER}/*.h" "${ROOT}/${FOLDER}/*.cpp")
list(SORT sources)
set(offences "")
set(count 0)
foreach(source ${sources})
  file(STRINGS "${ROOT}/${source}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"]")
      continue()
    endif()
    set(kind "${CMAKE_MATCH_1}")
    if(kind STREQUAL "<")
      set(close ">")
    else()
      set(close "\"")
    endif()
    set(header "${CMAKE_MATCH_2}")
    set(allowed FALSE)
    if(kind STREQUAL "<")
      # The C++ standard library's headers have bare names and the
      # compiler's intrinsics end in intrin.h; any other path or extension
      # is a library of the system or of someone else.
      if(header MATCHES "^[a-z_0-9]+$" OR header MATCHES "^[a-z0-9]*intrin\\.h$")
        set(allowed TRUE)
      endif()
    else()
      foreach(prefix ${ALLOWED})
        string(FIND "${header}" "${prefix}" at)
        if(at EQUAL 0)
          set(allowed TRUE)
        endif()
      endforeach()
    endif()
    if(NOT allowed)
      string(APPEND offences "\n  ${source}:${number}: ${kind}${header}${close}")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH sources scanned)
if(scanned EQUAL 0)
  message(FATAL_ERROR "no sources under ${ROOT}/${FOLDER}: nothing was checked")
endif()
if(count GREATER 0)
  string(REPLACE ";" ", " allowed_text "${ALLOWED}")
  message(FATAL_ERROR "${FOLDER}/ may include only ${allowed_text} and the C++ standard library; "
                      "${count} include(s) reach outside:${offences}")
endif()
message(STATUS "${FOLDER}/: ${scanned} files include only ${ALLOWED} and the C++ standard library")
