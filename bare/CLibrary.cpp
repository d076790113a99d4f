// What the compiler and the engine expect of a C and C++ run-time, and the
// libc-free programs provide themselves: the block functions GCC calls for
// copies and clears, and operator new over the bump allocator. Deleting
// frees nothing: the programs allocate at start and exit.
#include <cstddef>
#include <new>

#include "bare/BumpAllocator.h"
#include "bare/Memory.h"
#include "bare/System.h"

extern "C" {

void* memcpy(void* to, const void* from, std::size_t size) {
    bare::copyBytes(to, from, size);
    return to;
}

void* memmove(void* to, const void* from, std::size_t size) {
    bare::moveBytes(to, from, size);
    return to;
}

void* memset(void* to, int value, std::size_t size) {
    bare::fillBytes(to, value, size);
    return to;
}

int memcmp(const void* a, const void* b, std::size_t size) { return bare::compareBytes(a, b, size); }

std::size_t strlen(const char* text) {
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

int strcmp(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

// A pure virtual call or a failed check has no one to report to but the
// terminal.
[[noreturn]] void abort() {
    static const char message[] = "aborted\n";
    long ignored = 0;
    bare::writeAll(2, message, sizeof message - 1, &ignored);
    bare::exitProcess(134);
}

[[noreturn]] void __cxa_pure_virtual() { abort(); }

}  // extern "C"

namespace {

void* allocateOrExit(std::size_t size) {
    void* p = bare::BumpAllocator::process().allocate(size == 0 ? 1 : size);
    if (p == nullptr) {
        static const char message[] = "out of memory\n";
        long ignored = 0;
        bare::writeAll(2, message, sizeof message - 1, &ignored);
        bare::exitProcess(1);
    }
    return p;
}

}  // namespace

void* operator new(std::size_t size) { return allocateOrExit(size); }
void* operator new[](std::size_t size) { return allocateOrExit(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return bare::BumpAllocator::process().allocate(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return bare::BumpAllocator::process().allocate(size == 0 ? 1 : size);
}
void operator delete(void*) noexcept {}
void operator delete[](void*) noexcept {}
void operator delete(void*, std::size_t) noexcept {}
void operator delete[](void*, std::size_t) noexcept {}
