// The exit: the menu program takes the process's place from its own
// directory with argument 0 only, and a missing one ends the process with 0.
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/ConsoleMenu.h"
#include "tests/shell/ShellTestSupport.h"

using shell::replaceProcessWith;
using testsupport::TempDir;

namespace {

// The exit status of a child that runs replaceProcessWith.
int statusOfReplacement(const std::string& directory, const std::string& program) {
    const pid_t child = fork();
    // Only the child makes this call, and it must not return there: the child would otherwise run
    // on into the parent's wait and the test's expectations.
    if (child == 0) replaceProcessWith(directory.c_str(), program.c_str());
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(ConsoleMenu, TheMenuRunsInItsDirectoryWithOnlyItsPath) {
    TempDir menuDir;
    TempDir elsewhere;
    const std::string menu = menuDir.file("menu");
    {
        // The inner block closes the stream before the fork, so the script is complete on disk and
        // no longer open for writing, which can make exec fail.
        std::ofstream script(menu);
        // $# leaves out $0, so a start with the path alone writes "0" after it.
        script << "#!/bin/sh\npwd > \"" << elsewhere.file("seen") << "\"\n"
               << "echo \"$0 $#\" >> \"" << elsewhere.file("seen") << "\"\nexit 7\n";
    }
    chmod(menu.c_str(), 0755);

    const int status = statusOfReplacement(menuDir.path(), menu);
    ASSERT_TRUE(WIFEXITED(status));
    // 7 can't be mistaken for the 0 of a missing menu.
    EXPECT_EQ(WEXITSTATUS(status), 7) << "the menu's own status: it replaced the process";
    std::ifstream seen(elsewhere.file("seen"));
    std::string directory, arguments;
    std::getline(seen, directory);
    std::getline(seen, arguments);
    EXPECT_EQ(directory, menuDir.path());
    EXPECT_EQ(arguments, menu + " 0");
}

TEST(ConsoleMenu, AMissingMenuEndsTheProcessWithStatusZero) {
    TempDir dir;
    // The program is missing both times; the second time its directory is too.
    for (const std::string& directory : {dir.path(), dir.file("no-such-directory")}) {
        const int status = statusOfReplacement(directory, dir.file("no-such-menu"));
        // WEXITSTATUS means something only after a normal exit, not a signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << directory;
    }
}

}  // namespace
