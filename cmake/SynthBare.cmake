# The build for the console's own processor without a C library
# (cmake/arm-none-eabi.cmake): the fixed-point engine, its tables, the
# libc-free run-time and programs of bare/, and their checks (tests/armv4t/).
# Nothing else of the tree builds without a C library, so the top
# CMakeLists.txt stops after this.

set(SYNTH_FLAVOURS fixed)
enable_language(ASM)
# As in every build: the float steps exactly as written.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-ffp-contract=off>)
enable_testing()

add_subdirectory(fixed)
add_subdirectory(params)
add_subdirectory(controls)
add_subdirectory(engine/tables)
add_subdirectory(engine)
add_subdirectory(bare)
add_subdirectory(tests/armv4t)
