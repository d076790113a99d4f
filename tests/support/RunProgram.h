// Running a program as a user runs it from a shell, in a test's private
// directory, and what it wrote to standard output and error. Header only:
// #include "tests/support/RunProgram.h".
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>  // and environ: C++ compilers define _GNU_SOURCE, under which it declares it

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempDirectory.h"

namespace testsupport {

struct RunResult {
    int status = -1;  // exit status; -1 when the program did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Starts exe with args in the directory workDir, with our environment and
// (unlike spawnProgram of ProgramSpawn.h, which takes open descriptors)
// its standard streams from and to the files given (created or truncated
// for output). Returns its process id, or 0 (and a test failure) when it
// cannot be started.
inline pid_t spawnProgramWithFiles(const std::string& workDir, const std::string& exe, const std::vector<std::string>& args,
                          const std::string& in, const std::string& out, const std::string& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<std::string> all{exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << exe;
        return 0;
    }
    return pid;
}

// Runs exe with args, in dir as its working directory and with our
// environment; standard input from the file stdinName in dir, or empty.
// Standard output and error go through the files .stdout and .stderr in
// dir, which are gone again when it returns.
inline RunResult runProgram(const TempDirectory& dir, const std::string& exe, const std::vector<std::string>& args,
                            const std::string& stdinName = "") {
    const std::string in = stdinName.empty() ? "/dev/null" : dir.file(stdinName);
    const std::string out = dir.file(".stdout"), err = dir.file(".stderr");
    RunResult result;
    const pid_t pid = spawnProgramWithFiles(dir.path(), exe, args, in, out, err);
    if (pid == 0) return result;
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.out = dir.readText(".stdout");
    result.err = dir.readText(".stderr");
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return result;
}

}  // namespace testsupport
