/*
 * Adds to mallocsCounted for heap calls made while mallocCounting is set, then passes each call on
 * to glibc unchanged. The __libc_ names are needed because calling malloc from here would come
 * straight back.
 */
#include "tests/lv2/MallocCounter.h"

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

bool testsupport::mallocCountingWorks() { return false; }

#else

// glibc's own allocator under its internal names.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) {
    if (testsupport::mallocCounting) ++testsupport::mallocsCounted;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    if (testsupport::mallocCounting) ++testsupport::mallocsCounted;
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    if (testsupport::mallocCounting) ++testsupport::mallocsCounted;
    return __libc_realloc(p, size);
}
void free(void* p) {
    // Freeing null releases nothing, so it is not counted.
    if (testsupport::mallocCounting && p != nullptr) ++testsupport::mallocsCounted;
    __libc_free(p);
}
}

bool testsupport::mallocCountingWorks() { return true; }

#endif
