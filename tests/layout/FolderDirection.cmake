# cmake -DROOT=dir -DFOLDERS=a,b,... -P FolderDirection.cmake
#
# Fails, naming both ends, when two folders of the tree include each other:
# a header or source in one includes a header of the other and the other
# one of its. Includes then run one way between folders (the engine below
# the programs, the core above both, the panel above the core, the shell
# and the apps on top), and a folder can be read, built and tested without
# the ones above it. Each folder is its own directory: gui/ and gui/art/
# are two. FOLDERS lists the top folders scanned, recursively.
cmake_minimum_required(VERSION 3.16)
if(NOT DEFINED ROOT OR NOT DEFINED FOLDERS)
  message(FATAL_ERROR "usage: cmake -DROOT=dir -DFOLDERS=a,b -P FolderDirection.cmake")
endif()
string(REPLACE "," ";" FOLDERS "${FOLDERS}")

set(sources "")
foreach(folder ${FOLDERS})
  file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  list(APPEND sources ${found})
endforeach()
list(SORT sources)
list(LENGTH sources scanned)
if(scanned EQUAL 0)
  message(FATAL_ERROR "no sources under ${ROOT} in ${FOLDERS}: nothing was checked")
endif()

# Every edge "from>to" once, with the first line that makes it.
set(edges "")
foreach(source ${sources})
  get_filename_component(from "${source}" DIRECTORY)
  file(STRINGS "${ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      continue()
    endif()
    get_filename_component(to "${CMAKE_MATCH_1}" DIRECTORY)
    if(to STREQUAL "" OR to STREQUAL from)
      continue()
    endif()
    if(NOT "${from}>${to}" IN_LIST edges)
      list(APPEND edges "${from}>${to}")
      string(MAKE_C_IDENTIFIER "${from}>${to}" key)
      set(where_${key} "${source}: \"${CMAKE_MATCH_1}\"")
    endif()
  endforeach()
endforeach()

set(offences "")
set(count 0)
foreach(edge ${edges})
  string(REPLACE ">" ";" ends "${edge}")
  list(GET ends 0 from)
  list(GET ends 1 to)
  # Each pair once, from the side that sorts first.
  if(from STRLESS to AND "${to}>${from}" IN_LIST edges)
    string(MAKE_C_IDENTIFIER "${from}>${to}" there)
    string(MAKE_C_IDENTIFIER "${to}>${from}" back)
    string(APPEND offences "\n  ${from}/ and ${to}/: ${where_${there}} and ${where_${back}}")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count GREATER 0)
  message(FATAL_ERROR "${count} pair(s) of folders include each other:${offences}")
endif()
list(LENGTH edges edge_count)
message(STATUS "${scanned} files, ${edge_count} includes between folders, all one way")
