# console-package: what goes on the console's SD card, laid out in
# SYNTH_CONSOLE_PACKAGE_DIR (default console-package/ in the build tree) and
# zipped beside it as synth-console.zip:
#   synth/README.txt
#   synth/float/synth-float.gpe
#   synth/float/PRG00.QRB .. PRG15.QRB   the factory bank in synth-float's numbers
#   synth/fixed/synth-fixed.gpe
#   synth/fixed/PRG00.QRB .. PRG15.QRB   the same bank in synth-fixed's numbers
# The menu starts programs named .gpe, with the working directory set to
# the program's folder, and the programs keep their slot files there; the
# float and fixed-point slot files differ in format, so each program has a
# folder of its own, with its own bank (presets/). The programs are stripped
# copies of synth-float and synth-fixed.
#
# With SYNTH_CONSOLE_FIXED_PROGRAM (synth-fixed of the console build on its
# own C library, cmake/arm-console-linux.cmake) the package also holds
#   synth/console/synth-fixed.gpe        for the console's ARM920T and Linux 2.4
#   synth/console/PRG00.QRB .. PRG15.QRB the fixed-point bank
# The slot files are the fixed-point program's: the same code writes the
# same bytes on both processors.

set(SYNTH_CONSOLE_PACKAGE_DIR "${CMAKE_BINARY_DIR}/console-package" CACHE PATH
    "Where console-package lays out the SD card folder")

set(SYNTH_CONSOLE_FIXED_PROGRAM "" CACHE FILEPATH
    "synth-fixed built for the console's own processor and kernel, packaged in synth/console/ (empty: none)")

# Called once every target is defined (the programs come from shell/).
function(synth_console_package)
  if(NOT TARGET synth-float OR NOT TARGET synth-fixed)
    message(STATUS "console-package: no synth-float and synth-fixed targets, so no package")
    return()
  endif()

  if(SYNTH_ARM_TOOLCHAIN_PREFIX STREQUAL "arm-linux-gnueabi-")
    set(SYNTH_CONSOLE_BUILD
        "Built with Debian's arm-linux-gnueabi toolchain for -march=${SYNTH_ARM_MARCH}, linked\n"
        "against Debian's armel SDL 1.2 and C library. That C library is ARMv5TE\n"
        "code and needs Linux 3.2 or later, so these files run on an ARMv5TE or\n"
        "later ARM Linux with Debian's armel SDL 1.2, not on the original console\n"
        "(ARM920T, ARMv4T, and its own older libraries). For the console itself,\n"
        "build with its own toolchain, as cmake/ARM.md in the source says.")
  else()
    set(SYNTH_CONSOLE_BUILD
        "Built with ${CMAKE_CXX_COMPILER} (${CMAKE_CXX_COMPILER_VERSION}) for\n"
        "-march=${SYNTH_ARM_MARCH}, linked against the SDL 1.2 and C library of\n"
        "${SYNTH_ARM_SYSROOT}.")
  endif()
  string(JOIN "" SYNTH_CONSOLE_BUILD ${SYNTH_CONSOLE_BUILD})

  get_property(float_bank GLOBAL PROPERTY SYNTH_FACTORY_BANK_float)
  get_property(fixed_bank GLOBAL PROPERTY SYNTH_FACTORY_BANK_fixed)
  if(NOT float_bank OR NOT fixed_bank)
    message(FATAL_ERROR "console-package: no factory bank (presets/CMakeLists.txt)")
  endif()

  set(console_commands "")
  set(console_depends "")
  set(SYNTH_CONSOLE_FOLDER "")
  if(SYNTH_CONSOLE_FIXED_PROGRAM)
    if(NOT EXISTS "${SYNTH_CONSOLE_FIXED_PROGRAM}")
      message(FATAL_ERROR "SYNTH_CONSOLE_FIXED_PROGRAM is '${SYNTH_CONSOLE_FIXED_PROGRAM}', which does not exist: "
                          "tools/armv4t-build.sh builds it in build-armv4t/console/shell/synth-fixed")
    endif()
    set(console_commands
        COMMAND ${CMAKE_COMMAND} -E make_directory "${SYNTH_CONSOLE_PACKAGE_DIR}/synth/console"
        COMMAND ${CMAKE_STRIP} -o "${SYNTH_CONSOLE_PACKAGE_DIR}/synth/console/synth-fixed.gpe" "${SYNTH_CONSOLE_FIXED_PROGRAM}"
        COMMAND ${CMAKE_COMMAND} -E copy ${fixed_bank} "${SYNTH_CONSOLE_PACKAGE_DIR}/synth/console")
    set(console_depends "${SYNTH_CONSOLE_FIXED_PROGRAM}")
    set(SYNTH_CONSOLE_FOLDER
        "\nsynth/console/synth-fixed.gpe is the fixed-point program built for the\n"
        "original console itself: ARMv4T code for its ARM920T, the old system-call\n"
        "ABI of its Linux 2.4 kernel, one static program with its own C library\n"
        "(uClibc-ng) and SDL 1.2, using only the system calls Linux 2.4 has. It\n"
        "keeps its slots in synth/console/, in the same format as synth/fixed/.\n"
        "It has not been tried on a console: only in an emulator, where it starts\n"
        "until it opens the audio (the emulator cannot start its audio thread).")
    string(JOIN "" SYNTH_CONSOLE_FOLDER ${SYNTH_CONSOLE_FOLDER})
  endif()

  set(readme "${CMAKE_BINARY_DIR}/console-README.txt")
  configure_file("${PROJECT_SOURCE_DIR}/tools/console/README.txt.in" "${readme}" @ONLY)

  set(package "${SYNTH_CONSOLE_PACKAGE_DIR}")
  set(folder "${package}/synth")
  set(zip "${CMAKE_BINARY_DIR}/synth-console.zip")
  add_custom_target(console-package
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${package}" "${zip}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}/float" "${folder}/fixed"
    COMMAND ${CMAKE_STRIP} -o "${folder}/float/synth-float.gpe" "$<TARGET_FILE:synth-float>"
    COMMAND ${CMAKE_STRIP} -o "${folder}/fixed/synth-fixed.gpe" "$<TARGET_FILE:synth-fixed>"
    COMMAND ${CMAKE_COMMAND} -E copy ${float_bank} "${folder}/float"
    COMMAND ${CMAKE_COMMAND} -E copy ${fixed_bank} "${folder}/fixed"
    ${console_commands}
    COMMAND ${CMAKE_COMMAND} -E copy "${readme}" "${folder}/README.txt"
    COMMAND ${CMAKE_COMMAND} -E chdir "${package}" ${CMAKE_COMMAND} -E tar cf "${zip}" --format=zip synth
    DEPENDS synth-float synth-fixed factory-bank ${float_bank} ${fixed_bank} "${readme}" ${console_depends}
    COMMENT "Laying out the console's SD card folder in ${package}"
    VERBATIM)
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL synth_console_package)
