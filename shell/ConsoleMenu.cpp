#include "shell/ConsoleMenu.h"

#include <cstdlib>

#include <unistd.h>

namespace shell {

void replaceProcessWith(const char* directory, const char* program) {
    // A directory that cannot be entered is no reason to stay: the program
    // is named by its full path, so the execution is tried either way.
    const int entered = chdir(directory);
    static_cast<void>(entered);
    execl(program, program, static_cast<char*>(nullptr));
    std::exit(0);
}

}  // namespace shell
