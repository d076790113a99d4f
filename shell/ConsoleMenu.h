// The way out of the program: the console's menu program takes the
// process's place, started from its own directory.
#pragma once

namespace shell {

inline constexpr const char* kMenuDirectory = "/usr/gp2x";
inline constexpr const char* kMenuProgram = "/usr/gp2x/gp2xmenu";

// Changes to directory and replaces the process with program, given only
// its own path as argument 0 and the current environment. Where the program
// cannot be executed (a desktop has no menu program) the process ends with
// status 0, as a normal end of the synth. Never returns.
[[noreturn]] void replaceProcessWith(const char* directory, const char* program);

}  // namespace shell
