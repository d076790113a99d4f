// The few system calls the libc-free programs make, straight to the kernel:
// the EABI form (svc 0, the call's number in r7) or the old ABI's (swi
// 0x900000 + number), as the compiler's ABI says. Each returns what the
// kernel returns: a count or descriptor, or -errno.
#pragma once

#include <cstddef>

namespace bare {

long readBytes(int fd, void* into, std::size_t size);
long writeBytes(int fd, const void* bytes, std::size_t size);
// Opens path for reading.
long openForReading(const char* path);
long closeFile(int fd);
// Moves the end of the data segment to end and returns where it is then: end,
// or the old end when the kernel refuses; null asks where it is.
void* setBreak(void* end);
[[noreturn]] void exitProcess(int status);

// Writes every byte unless the kernel refuses; false then, with -errno in
// *error.
bool writeAll(int fd, const void* bytes, std::size_t size, long* error);

// A short text for an errno value, as strerror gives it for the ones a
// file read or write meets.
const char* errorText(long errorNumber);

}  // namespace bare
