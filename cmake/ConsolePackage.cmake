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

set(SYNTH_CONSOLE_PACKAGE_DIR "${CMAKE_BINARY_DIR}/console-package" CACHE PATH
    "Where console-package lays out the SD card folder")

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
  set(readme "${CMAKE_BINARY_DIR}/console-README.txt")
  configure_file("${PROJECT_SOURCE_DIR}/tools/console/README.txt.in" "${readme}" @ONLY)

  get_property(float_bank GLOBAL PROPERTY SYNTH_FACTORY_BANK_float)
  get_property(fixed_bank GLOBAL PROPERTY SYNTH_FACTORY_BANK_fixed)
  if(NOT float_bank OR NOT fixed_bank)
    message(FATAL_ERROR "console-package: no factory bank (presets/CMakeLists.txt)")
  endif()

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
    COMMAND ${CMAKE_COMMAND} -E copy "${readme}" "${folder}/README.txt"
    COMMAND ${CMAKE_COMMAND} -E chdir "${package}" ${CMAKE_COMMAND} -E tar cf "${zip}" --format=zip synth
    DEPENDS synth-float synth-fixed factory-bank ${float_bank} ${fixed_bank} "${readme}"
    COMMENT "Laying out the console's SD card folder in ${package}"
    VERBATIM)
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL synth_console_package)
