// Starting a program without waiting for it, with standard output where a
// test wants it (a pipe, a terminal), and waiting for what it does without
// betting on how long it takes. Header only:
// #include "tests/support/ProgramSpawn.h".
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>  // and environ: C++ compilers define _GNU_SOURCE, under which it declares it

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Starts argv[0] with argv in the directory dir; standard input from
// /dev/null, standard output to stdoutFd, standard error to stderrFd. The
// process id, or -1.
inline pid_t spawnProgram(const std::string& dir, std::vector<std::string> argv, int stdoutFd, int stderrFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// The wait status of pid, once it has ended; -1 when it is not our child.
inline int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}

// Polls condition until it holds, for up to two minutes: far longer than
// anything takes on a loaded machine or under a sanitizer, so that a test
// never depends on how soon another process gets somewhere. False when it
// never held.
template <typename Condition>
bool eventually(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace testsupport
