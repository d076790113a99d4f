# cmake -DROOT=dir -DFOLDERS=a,b,... [-DEXCLUDE=a/x,b/y.h,...] -P NamespaceRules.cmake
#
# Fails, naming the file and the line, when a header under one of FOLDERS
# (recursively) declares anything outside a namespace: every line of code at
# the top level of a header must open a named namespace or close one. A
# header of includes and macros only has no such line and passes. Names then
# say where they come from (programs::ProgramImage, player::NotePlayer), and
# two folders cannot clash over a name such as Score or kMaxBlockSize.
# EXCLUDE names folders or headers (relative to ROOT) left out, such as the
# fixtures that are wrong on purpose to show what this check reports.
#
# The check reads the code as lines: it drops // comments, string and
# character literals and preprocessor lines (with their continuations), and
# counts braces to know the depth at the start of each line.
cmake_minimum_required(VERSION 3.16)
if(NOT DEFINED ROOT OR NOT DEFINED FOLDERS)
  message(FATAL_ERROR "usage: cmake -DROOT=dir -DFOLDERS=a,b -P NamespaceRules.cmake")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
string(REPLACE "," ";" FOLDERS "${FOLDERS}")

set(headers "")
foreach(folder ${FOLDERS})
  if(NOT IS_DIRECTORY "${ROOT}/${folder}")
    message(FATAL_ERROR "${ROOT}/${folder} is not a directory")
  endif()
  file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h")
  list(APPEND headers ${found})
endforeach()
if(DEFINED EXCLUDE)
  string(REPLACE "," ";" EXCLUDE "${EXCLUDE}")
  foreach(excluded ${EXCLUDE})
    string(REGEX REPLACE "/+$" "" excluded "${excluded}")
    if(NOT EXISTS "${ROOT}/${excluded}")
      message(FATAL_ERROR "${ROOT}/${excluded} to leave out does not exist")
    endif()
    set(kept "")
    foreach(header ${headers})
      # The header itself, or one under the folder.
      string(FIND "${header}/" "${excluded}/" at)
      if(NOT at EQUAL 0)
        list(APPEND kept "${header}")
      endif()
    endforeach()
    set(headers ${kept})
  endforeach()
endif()
list(SORT headers)
list(LENGTH headers scanned)
if(scanned EQUAL 0)
  message(FATAL_ERROR "no headers under ${ROOT} in ${FOLDERS}: nothing was checked")
endif()

set(offences "")
set(count 0)
foreach(header ${headers})
  file(READ "${ROOT}/${header}" text)
  # A CMake list splits at semicolons and keeps bracketed runs together:
  # neither may reach the list of lines.
  string(REPLACE ";" "@S@" text "${text}")
  string(REPLACE "[" "@L@" text "${text}")
  string(REPLACE "]" "@R@" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  set(depth 0)
  set(continued FALSE)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(continued OR line MATCHES "^[ \t]*#")
      set(continued FALSE)
      if(line MATCHES "\\\\[ \t]*$")
        set(continued TRUE)
      endif()
      continue()
    endif()
    string(REGEX REPLACE "\"([^\"\\\\]|\\\\.)*\"" "\"\"" code "${line}")
    string(REGEX REPLACE "'([^'\\\\]|\\\\.)*'" "''" code "${code}")
    string(REGEX REPLACE "//.*$" "" code "${code}")
    string(STRIP "${code}" code)
    if(code STREQUAL "")
      continue()
    endif()
    # A forward declaration names a class defined elsewhere (a library's
    # class lives where the library put it); the definition is checked where
    # it is.
    if(depth EQUAL 0 AND NOT code MATCHES "^namespace[ \t]+[A-Za-z_][A-Za-z_0-9:]*[ \t]*{" AND NOT code MATCHES "^}"
       AND NOT code MATCHES "^(class|struct)[ \t]+[A-Za-z_][A-Za-z_0-9]*[ \t]*@S@$")
      string(STRIP "${line}" shown)
      string(REPLACE "@S@" ";" shown "${shown}")
      string(REPLACE "@L@" "[" shown "${shown}")
      string(REPLACE "@R@" "]" shown "${shown}")
      string(APPEND offences "\n  ${header}:${number}: ${shown}")
      math(EXPR count "${count} + 1")
      break()  # the first line of each header is enough to find it
    endif()
    string(REGEX MATCHALL "{" opens "${code}")
    string(REGEX MATCHALL "}" closes "${code}")
    list(LENGTH opens o)
    list(LENGTH closes c)
    math(EXPR depth "${depth} + ${o} - ${c}")
  endforeach()
endforeach()

if(count GREATER 0)
  message(FATAL_ERROR "${count} header(s) declare something outside a namespace:${offences}")
endif()
message(STATUS "${scanned} headers: everything they declare is in a namespace")
