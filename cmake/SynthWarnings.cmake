# Warnings for our own code. -Wdouble-promotion and -Wfloat-conversion catch a
# double literal in float code, which changes results and costs twice as much
# on a processor without an FPU.
set(SYNTH_WARNING_FLAGS -Wall -Wextra -Wdouble-promotion -Wfloat-conversion)
if(SYNTH_WARNINGS_AS_ERRORS)
  list(APPEND SYNTH_WARNING_FLAGS -Werror)
endif()

function(synth_warnings target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${SYNTH_WARNING_FLAGS}>)
endfunction()
