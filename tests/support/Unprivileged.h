// Running part of a test, or a program, as a user without privileges: the
// permission checks we mean to test do not hold for root, who may write
// anything. As root, that user is nobody (in the group nogroup, no other
// groups); as anyone else, we are unprivileged already and stay ourselves.
// Header only: #include "tests/support/Unprivileged.h".
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct UnprivilegedUser {
    bool available = false;
    std::string whyNot;  // when not available: for GTEST_SKIP
    uid_t uid = 0;
    gid_t gid = 0;
    bool switches = false;  // we are root and become this user
};

inline UnprivilegedUser unprivilegedUser() {
    UnprivilegedUser u;
    if (::geteuid() != 0) {
        u.available = true;
        u.uid = ::geteuid();
        u.gid = ::getegid();
        return u;
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_uid == 0) {
        u.whyNot = "there is no user nobody to run as";
        return u;
    }
    const group* nogroup = ::getgrnam("nogroup");
    u.uid = nobody->pw_uid;
    u.gid = nogroup != nullptr ? nogroup->gr_gid : nobody->pw_gid;
    u.available = true;
    u.switches = true;
    return u;
}

// Makes path (a test's directory or file) the unprivileged user's.
inline bool giveToUnprivileged(const std::string& path) {
    const UnprivilegedUser u = unprivilegedUser();
    return u.available && (!u.switches || ::lchown(path.c_str(), u.uid, u.gid) == 0);
}

// Runs f in a child process as the unprivileged user and returns what f
// returned (0..255), or -1 when the child could not become that user or did
// not exit normally. f must not use the test framework's assertions: it runs
// in another process.
inline int runUnprivileged(const std::function<int()>& f) {
    const UnprivilegedUser u = unprivilegedUser();
    if (!u.available) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (u.switches && (::setgroups(0, nullptr) != 0 || ::setresgid(u.gid, u.gid, u.gid) != 0 ||
                           ::setresuid(u.uid, u.uid, u.uid) != 0))
            ::_exit(255);
        ::_exit(f() & 0xFF);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

// The words that start a program as the unprivileged user (setpriv), empty
// when we are that user already; whyNot says why it cannot be done.
inline std::vector<std::string> unprivilegedCommand(std::string* whyNot) {
    const UnprivilegedUser u = unprivilegedUser();
    if (!u.available) {
        *whyNot = u.whyNot;
        return {};
    }
    if (!u.switches) return {};
    for (const char* setpriv : {"/usr/bin/setpriv", "/bin/setpriv"}) {
        if (::access(setpriv, X_OK) == 0)
            return {setpriv, "--reuid=" + std::to_string(u.uid), "--regid=" + std::to_string(u.gid), "--clear-groups"};
    }
    *whyNot = "setpriv is not installed (util-linux), so nothing can be run as nobody";
    return {};
}

}  // namespace testsupport
