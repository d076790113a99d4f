/*
 * Makes Linux system calls on ARM directly: systemCall loads the arguments into registers, traps
 * into the kernel and returns its raw result. The read, write, open and close wrappers hand that
 * back uninterpreted, with a failure as -errno, while writeAll loops over writeBytes until all
 * bytes are out or an error stops it. errorText takes the positive number that writeAll stores. No
 * state is kept between calls.
 */
#include "bare/System.h"

namespace bare {

namespace {

// Linux's numbers for ARM, the same under both ABIs.
constexpr int kExit = 1;
constexpr int kRead = 3;
constexpr int kWrite = 4;
constexpr int kOpen = 5;
constexpr int kClose = 6;
constexpr int kBrk = 45;

constexpr int kEintr = 4;

template <int Number> long systemCall(long a, long b, long c) {
    // r0 carries the first argument in and the result out. The memory clobber below tells the
    // compiler that the kernel may read or write buffers passed only as addresses.
    register long r0 __asm__("r0") = a;
    register long r1 __asm__("r1") = b;
    register long r2 __asm__("r2") = c;
#if defined(__ARM_EABI__)
    register long r7 __asm__("r7") = Number;
    __asm__ volatile("svc 0" : "+r"(r0) : "r"(r1), "r"(r2), "r"(r7) : "memory");
#else
    // The old ABI carries the number in the instruction itself.
    __asm__ volatile("swi %[call]" : "+r"(r0) : [call] "i"(0x900000 + Number), "r"(r1), "r"(r2) : "memory");
#endif
    return r0;
}

long address(const void* p) { return reinterpret_cast<long>(p); }

}  // namespace

long readBytes(int fd, void* into, std::size_t size) {
    return systemCall<kRead>(fd, address(into), static_cast<long>(size));
}

long writeBytes(int fd, const void* bytes, std::size_t size) {
    return systemCall<kWrite>(fd, address(bytes), static_cast<long>(size));
}

long openForReading(const char* path) { return systemCall<kOpen>(address(path), 0, 0); }

long closeFile(int fd) { return systemCall<kClose>(fd, 0, 0); }

void* setBreak(void* end) { return reinterpret_cast<void*>(systemCall<kBrk>(address(end), 0, 0)); }

void exitProcess(int status) {
    // The loop never ends, which keeps the noreturn promise whatever the call does.
    for (;;) systemCall<kExit>(status, 0, 0);
}

bool writeAll(int fd, const void* bytes, std::size_t size, long* error) {
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        const long n = writeBytes(fd, p, size);
        if (n == -kEintr) continue;
        // A negative n is negated, so *error gets the number errorText expects: -32 gives 32.
        if (n <= 0) {
            *error = n < 0 ? -n : 28;  // a write of nothing: as a full device
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

const char* errorText(long errorNumber) {
    switch (errorNumber) {
    case 2: return "No such file or directory";
    case 5: return "Input/output error";
    case 9: return "Bad file descriptor";
    case 13: return "Permission denied";
    case 20: return "Not a directory";
    case 21: return "Is a directory";
    case 27: return "File too large";
    case 28: return "No space left on device";
    case 32: return "Broken pipe";
    case 36: return "File name too long";
    case 40: return "Too many levels of symbolic links";
    default: return "system error";
    }
}

}  // namespace bare
