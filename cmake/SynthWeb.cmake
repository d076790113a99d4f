# The browser build, with emscripten (tools/web-build.sh). Its programs are
# the tools that run under node (the offline renderers and the librarian,
# reading and writing the real files through node's file system, NODERAWFS,
# so that a render there can be compared byte for byte with the PC's) and
# synth-float for the browser page (shell/CMakeLists.txt, web/).
#
# The options below are the node tools'. A target with the property
# SYNTH_BROWSER_PROGRAM set gets none of them and brings its own.
#
# - WASM_ASYNC_COMPILATION=0: the module is compiled synchronously at start-up.
#   Asynchronously, Debian's emscripten (3.1.6) hands the .wasm's path to
#   fetch() wherever there is one, and node's since version 18 takes only URLs.
# - EXIT_RUNTIME=1: the C library's streams are flushed and closed when main
#   returns or exit() is called, as on the PC; emscripten's default keeps the
#   runtime alive for a browser's callbacks and would lose buffered output.
# - ALLOW_MEMORY_GROWTH=1: a long render's audio and a score's events are
#   held in vectors that can outgrow the 16 MiB it starts with.
#
# - web/node-system-calls.js: two system calls that emscripten answers
#   wrongly under node (a copy of a descriptor, isatty), replaced.
#
# The lookup tables and the panel artwork are generated on the build machine
# (cmake/SynthCrossBuild.cmake, which every cross build includes), so they are
# the PC's data.
set(synth_node_program "$<NOT:$<BOOL:$<TARGET_PROPERTY:SYNTH_BROWSER_PROGRAM>>>")
foreach(option -sNODERAWFS=1 -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1
               -sALLOW_MEMORY_GROWTH=1 "--js-library=${PROJECT_SOURCE_DIR}/web/node-system-calls.js")
  add_link_options("$<${synth_node_program}:${option}>")
endforeach()

# What a plain build here makes (tools/web-build.sh): the page's synth-float
# with the float factory bank, and the node renderers. The librarian under
# node, the artwork generator compiled to WebAssembly (the build machine's
# is the one that runs) and the fixed shell library are built only when
# named (cmake --build build-web --target synth-program). Called at the end
# of the top-level CMakeLists.txt, once every target exists.
function(synth_web_default_targets)
  foreach(target synth-program librarian librarian-fields generate-art art-painter shell-core-fixed)
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endforeach()
endfunction()
