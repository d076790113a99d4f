# The console build of cmake/arm-none-eabi.cmake in the old ABI (OABI) that
# the console's Linux 2.4 kernel runs: -mabi=apcs-gnu, swi 0x900000 + n.
set(SYNTH_ARM_ABI oabi)
include(${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake)
