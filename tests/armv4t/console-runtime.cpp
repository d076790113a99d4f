// What the console build's C and C++ libraries must do for the renderer,
// each in a way that fails visibly when it does not: run static
// constructors, throw through library frames and catch by type (the
// renderer catches std::bad_alloc), format floats, reach the kernel through
// the old ABI's system calls (the generic syscall() included), read a
// directory and the clock (gettimeofday's on Linux 2.4, which has no
// clock_gettime). Prints one line per check, "ok NAME" or
// "FAILED NAME: why", and exits 1 after any failure.
//   console-runtime WORK_DIR
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/MonotonicClock.h"

namespace {

int failures = 0;

void check(const char* name, bool ok, const std::string& why = "") {
    if (ok) {
        std::printf("ok %s\n", name);
    } else {
        std::printf("FAILED %s: %s\n", name, why.c_str());
        ++failures;
    }
}

// Set by a constructor that runs before main, or not at all.
struct Registry {
    std::map<std::string, int> entries{{"constructed", 1}};
};
Registry registry;

// Out of line, so that the throw and the catch are in different frames.
__attribute__((noinline)) int elementAt(const std::vector<int>& v, std::size_t i) { return v.at(i); }

__attribute__((noinline)) void* allocateTooMuch(std::size_t bytes) { return ::operator new(bytes); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: console-runtime WORK_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];

    check("static-constructors", registry.entries.count("constructed") == 1, "the global map is empty");

    std::string message;
    try {
        elementAt(std::vector<int>(2), 5);
    } catch (const std::out_of_range& e) {
        message = e.what();
    }
    check("throw-from-library", message.find("(which is 5) >= this->size() (which is 2)") != std::string::npos,
          "caught '" + message + "'");

    // Nearly the whole address space: no machine can give it, where a
    // smaller request might succeed on an emulator's host. (volatile keeps
    // the compiler from refusing the constant.)
    volatile std::size_t tooMuch = std::numeric_limits<std::size_t>::max() - 64;
    bool caught = false;
    try {
        void* p = allocateTooMuch(tooMuch);
        ::operator delete(p);
    } catch (const std::bad_alloc&) {
        caught = true;
    }
    check("bad-alloc", caught, "operator new returned instead of throwing");

    char text[64];
    std::snprintf(text, sizeof text, "%.3f %g %e", 3.14159, 0.1f * 3, -1.5e-7);
    check("float-formatting", std::strcmp(text, "3.142 0.3 -1.500000e-07") == 0, text);
    const float parsed = std::strtof("0.30000001", nullptr);
    check("float-parsing", parsed == 0.3f, "strtof gave another float");

    check("syscall-function", syscall(SYS_getpid) == getpid(), "syscall(SYS_getpid) differs from getpid()");

    const std::string path = dir + "/runtime-file";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::write(fd, "12345", 5) == 5 && ::close(fd) == 0;
    struct stat st{};
    check("open-write-stat", written && ::stat(path.c_str(), &st) == 0 && st.st_size == 5,
          std::strerror(errno));
    check("open-missing", ::open((dir + "/missing").c_str(), O_RDONLY) == -1 && errno == ENOENT,
          "a missing file did not give ENOENT");

    bool listed = false;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* entry = ::readdir(d)) listed = listed || std::strcmp(entry->d_name, "runtime-file") == 0;
        ::closedir(d);
    }
    check("readdir", listed, "the file is not in the listing");

    // The programs' clock, which on Linux 2.4 is gettimeofday's: a time of
    // this century, not the zero of a call that failed.
    const std::int64_t now = platform::monotonicNanoseconds();
#if SYNTH_LINUX_2_4
    check("clock", now > std::int64_t{1577836800} * 1000000000, "gettimeofday gave no time after 2020");
#else
    check("clock", now > 0 && platform::monotonicNanoseconds() >= now, "clock_gettime failed or ran backwards");
#endif

    return failures == 0 ? 0 : 1;
}
